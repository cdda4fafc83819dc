// What every domain of the data layer is built on, handed to it by its
// constructor: the storage core (settings, outbox, audit, the write scope and
// the clock), the table owners and the collection store. A domain keeps the
// parts it uses as references and reaches other domains only through the
// peers or ports its constructor names; it derives from none of them.
#pragma once

namespace solvanta {

class CollectionStore;
class DataTables;
class VaultCore;

struct DataContext {
    VaultCore &core;
    DataTables &tables;
    CollectionStore &collections;
};

} // namespace solvanta
