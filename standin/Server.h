// The HTTP side of the stand-in: the connection engine on 127.0.0.1 hands
// every complete request to dispatch(): fault rules first, then the route
// table, each handler run under one state lock so the store sees one request
// at a time.
#pragma once

#include "Faults.h"
#include "Http.h"
#include "HttpEngine.h"

#include <QJsonArray>
#include <QString>

#include <deque>

#include <memory>
#include <mutex>

namespace standin {

class Store;

class Server {
public:
    explicit Server(Store &store);
    ~Server();

    Routes &routes() { return m_routes; }
    FaultBook &faults() { return m_faults; }
    Store &store() { return m_store; }
    HttpEngine &engine() { return *m_engine; }

    // Binds 127.0.0.1:port (0 picks a free port); the bound port, or -1.
    int bind(int port);
    void run(); // blocks until stop()
    void stop();

private:
    Reply dispatch(Call &call, int socket);
    void record(const Call &call);

    Store &m_store;
    Routes m_routes;
    FaultBook m_faults;
    std::mutex m_state;
    // The last requests to the parties, as they arrived, for tests that check
    // what left the desk and for whom.
    std::mutex m_journalLock;
    std::deque<QJsonObject> m_journal;
    std::unique_ptr<HttpEngine> m_engine;
};

} // namespace standin
