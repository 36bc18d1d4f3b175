#include "core/clients/client_id.h"

#include "core/data/data_module.h"
#include "core/data/data_table.h"
#include "core/data/text_ops.h"

#include <cmath>

namespace zentora {

namespace {

constexpr long long kWrapAbove = 99000;
constexpr long long kNumbersPerPrefix = 100000;

// Puts a cursor back on its tag and record when the probe is done, also after a failure.
class CursorRestorer {
public:
    explicit CursorRestorer(DataTable& table)
        : table_(table), tag_(table.activeTagPosition()), recno_(table.eof() ? 0 : table.recNo()),
          showDeleted_(table.showDeleted()) {}
    ~CursorRestorer() {
        try {
            table_.setShowDeleted(showDeleted_);
            if (table_.activeTagPosition() != tag_)
                table_.setActiveTagPosition(tag_);
            if (recno_ != 0)
                table_.goTo(recno_);
            else
                table_.first();
        } catch (const DataError&) {
            // The cursor only feeds a list; the identifier is what matters here.
        }
    }
    CursorRestorer(const CursorRestorer&) = delete;
    CursorRestorer& operator=(const CursorRestorer&) = delete;

private:
    DataTable& table_;
    int tag_;
    quint32 recno_;
    bool showDeleted_;
};

long long CounterValue(const DataTable& systemTable) {
    return static_cast<long long>(std::floor(systemTable.number(fields::system::ID)));
}

long long NextNumber(long long counter) {
    const long long n = counter + 1;
    return n > kWrapAbove || n < 1 ? 1 : n;
}

// Leaves no lock or edit behind when the write fails.
template <typename Write> void Guarded(DataTable& systemTable, Write&& write) {
    try {
        write();
    } catch (const DataError&) {
        try {
            if (systemTable.isEditing())
                systemTable.cancel();
            systemTable.unlockAll();
        } catch (const DataError&) {
        }
        throw;
    }
}

bool WriteCounter(DataTable& systemTable, long long number) {
    if (!systemTable.lockRecord())
        return false;
    Guarded(systemTable, [&] {
        systemTable.edit();
        systemTable.setNumber(fields::system::ID, static_cast<double>(number));
        systemTable.post();
        systemTable.unlockAll();
    });
    return true;
}

} // namespace

QString ClientIdCandidate(const QString& surname, long long number) {
    const QString prefix = surname.toUpper().leftJustified(3, u' ', true);
    return prefix + RightChars(QStringLiteral("00000") + QString::number(number), 5);
}

ClientIdAllocation AllocateClientId(DataTable& systemTable, DataTable& clientCursor,
                                    const QString& surname) {
    ClientIdAllocation result;

    // Lock the counter before reading it where we can, so two saves at the same moment on two
    // workstations do not start from the same number.
    systemTable.first();
    const bool haveCounter = !systemTable.eof();
    const bool holdingFirst = haveCounter && systemTable.lockRecord();
    if (holdingFirst)
        systemTable.goTo(systemTable.recNo()); // read what is on disk now
    long long n = NextNumber(haveCounter ? CounterValue(systemTable) : 0);

    Guarded(systemTable, [&] {
        CursorRestorer restore(clientCursor);
        clientCursor.setActiveTag(tags::client::ID);
        clientCursor.setShowDeleted(true); // a deleted client keeps its tests and its number
        QString candidate = ClientIdCandidate(surname, n);
        long long tries = 0;
        while (clientCursor.seek(candidate)) {
            if (++tries >= kNumbersPerPrefix)
                throw DataError(QStringLiteral("No client identifier is free for \"%1\"")
                                    .arg(candidate.left(3)));
            ++n;
            candidate = ClientIdCandidate(surname, n);
        }
        result.id = candidate;
        result.number = n;
    });

    if (!haveCounter) {
        Guarded(systemTable, [&] {
            systemTable.append();
            systemTable.setText(fields::system::NAME, QStringLiteral("CLIENT"));
            systemTable.setNumber(fields::system::ID, static_cast<double>(n));
            systemTable.post();
            systemTable.unlockAll();
        });
        result.counterWritten = true;
        return result;
    }
    if (holdingFirst) {
        result.counterWritten = WriteCounter(systemTable, n);
        return result;
    }
    // The first record is held by another workstation: try the next one once.
    systemTable.next();
    result.counterWritten = !systemTable.eof() && WriteCounter(systemTable, n);
    return result;
}

ClientIdAllocation AllocateClientId(TDM& dm, const QString& surname) {
    return AllocateClientId(dm.TableSystem, dm.TableFind, surname);
}

} // namespace zentora
