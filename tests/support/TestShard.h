#pragma once
// A long table of cases can run as several processes side by side: ctest sets
// SOLVANTA_TEST_SHARD to "k/n" (k from 0) for each, and each keeps every n-th
// row of the tables built through a TestShard. With the variable unset one
// process keeps every row, as when the program is run by hand.

#include <QByteArray>
#include <QList>

namespace solvanta::test {

class TestShard
{
public:
    TestShard()
    {
        const QList<QByteArray> parts = qgetenv("SOLVANTA_TEST_SHARD").split('/');
        if (parts.size() != 2) return;
        bool indexOk = false;
        bool countOk = false;
        const int index = parts.at(0).toInt(&indexOk);
        const int count = parts.at(1).toInt(&countOk);
        if (indexOk && countOk && count > 0 && index >= 0 && index < count) {
            m_index = index;
            m_count = count;
        }
    }

    // Whether the next row of the table belongs to this process.
    bool takes() { return m_row++ % m_count == m_index; }
    // Whether the check given to share `share` (0 to n - 1, counted round
    // the shares) runs in this process.
    bool takesShare(int share) const { return share % m_count == m_index; }

private:
    int m_index = 0;
    int m_count = 1;
    int m_row = 0;
};

} // namespace solvanta::test
