// The module records' own readings, in groups: each group's records and
// tests are compiled in a file of their own, so that no file has to include
// and instantiate every module record at once.
#pragma once

#include "records/RecordFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QtTest>

namespace solvanta::modulerecords {

// Reads an object as one record and writes it back.
struct RecordReader {
    const char *name;
    QJsonObject (*readThenWrite)(const QJsonObject &);
};

template <class T> QJsonObject readThenWriteAs(const QJsonObject &object)
{
    return T::toJson(T::fromJson(object));
}

template <class... Records> QList<RecordReader> readersFor()
{
    return {RecordReader{recordName<Records>, &readThenWriteAs<Records>}...};
}

inline QJsonObject parse(const QString &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) qFatal("bad test JSON %s", qPrintable(json));
    return doc.object();
}

// Layaway plans and payments, job cards, recurring schedules.
QList<RecordReader> planReaders();
void planLines();
void layawayBalance();

// Sales and customer modules.
QList<RecordReader> salesReaders();
void appointmentStartsAtNineWhenNew();
void promoFloorsApplyOnlyOnRead();
void walletEntryHasNoTenant();
void storedList();

// Cash, staff money and assets.
QList<RecordReader> cashReaders();
void assetLifeFloorAppliesOnlyOnRead();
void drawerEffect();
void bankDepositMetaType();

// Finance modules.
QList<RecordReader> financeReaders();
void insurerIsReaderOnly();
void shiftCount();

// Purchasing and production.
QList<RecordReader> purchasingReaders();
void nestedLines();
void collectionLinesSkipNonObjects();

// Rentals, contracts and sub-meters.
QList<RecordReader> salesSideReaders();
void extraKeysIgnored();

// Stock modules.
QList<RecordReader> stockReaders();
void purchaseReturnMetaType();

} // namespace solvanta::modulerecords
