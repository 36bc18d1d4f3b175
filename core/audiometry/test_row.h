#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace zentora {

// Field names of the test table, as the table stores them.
namespace testfield {
inline const QString ID = QStringLiteral("ID");
inline const QString DATETEST = QStringLiteral("DATETEST");
inline const QString TESTTYPE = QStringLiteral("TESTTYPE");
inline const QString TESTER = QStringLiteral("TESTER");
inline const QString TITLE = QStringLiteral("TITLE");
inline const QString APPRO_NO = QStringLiteral("APPRO_NO");
inline const QString REFEREE = QStringLiteral("REFEREE");
inline const QString GROUP = QStringLiteral("GROUP");
inline const QString SITE = QStringLiteral("SITE");
inline const QString AGE = QStringLiteral("AGE");
inline const QString FREEF = QStringLiteral("FREEF");
inline const QString AIRHL = QStringLiteral("AIRHL");
inline const QString AIR = QStringLiteral("AIR");
inline const QString BONE = QStringLiteral("BONE");
inline const QString AMASK = QStringLiteral("AMASK");
inline const QString BMASK = QStringLiteral("BMASK");
inline const QString MAKE1 = QStringLiteral("MAKE1");
inline const QString CAL1 = QStringLiteral("CAL1");
inline const QString SN1 = QStringLiteral("SN1");
inline const QString VISUAL_L = QStringLiteral("VISUAL_L");
inline const QString VISUAL_R = QStringLiteral("VISUAL_R");
inline const QString AIRNORM_L = QStringLiteral("AIRNORM_L");
inline const QString AIRNORM_R = QStringLiteral("AIRNORM_R");
inline const QString ABNORMAL = QStringLiteral("ABNORMAL");
inline const QString PER_LEFT = QStringLiteral("PER_LEFT");
inline const QString PER_RIGHT = QStringLiteral("PER_RIGHT");
inline const QString BINAURAL = QStringLiteral("BINAURAL");
inline const QString FAHLL = QStringLiteral("FAHLL");
inline const QString FAHLR = QStringLiteral("FAHLR");
inline const QString HISTCHANGE = QStringLiteral("HISTCHANGE");
inline const QString DIZZINESS = QStringLiteral("DIZZINESS");
inline const QString RINGING = QStringLiteral("RINGING");
inline const QString COLDS = QStringLiteral("COLDS");
inline const QString DISCHARGES = QStringLiteral("DISCHARGES");
inline const QString MUMPS = QStringLiteral("MUMPS");
inline const QString OTHER1 = QStringLiteral("OTHER1");
inline const QString OTHER2 = QStringLiteral("OTHER2");
inline const QString OTHER3 = QStringLiteral("OTHER3");
inline const QString MEMO = QStringLiteral("MEMO");
} // namespace testfield

// One row of the test table, read and written field by field. The data module's test table
// implements it over the DBF file; MemoryTestRow holds a row without any file.
class TestRow {
public:
    virtual ~TestRow() = default;

    // Field contents as stored; character fields keep their blank padding.
    virtual QString text(const QString& field) const = 0;
    virtual double number(const QString& field) const = 0;
    // A null date for an empty date field.
    virtual QDate date(const QString& field) const = 0;

    // Writes need the row in insert or edit state.
    virtual bool isEditing() const = 0;
    virtual void setText(const QString& field, const QString& value) = 0;
    virtual void setNumber(const QString& field, double value) = 0;
    virtual void setDate(const QString& field, const QDate& value) = 0;
};

// A test row in memory, for tests and for the command line. Field names match without regard
// to case; a field never written reads as empty text, 0 and a null date.
class MemoryTestRow : public TestRow {
public:
    explicit MemoryTestRow(bool editing = true) : editing_(editing) {}

    QString text(const QString& field) const override;
    double number(const QString& field) const override;
    QDate date(const QString& field) const override;

    bool isEditing() const override { return editing_; }
    void setEditing(bool editing) { editing_ = editing; }
    void setText(const QString& field, const QString& value) override;
    void setNumber(const QString& field, double value) override;
    void setDate(const QString& field, const QDate& value) override;

    bool has(const QString& field) const;

private:
    QVariant value(const QString& field) const;
    void store(const QString& field, const QVariant& value);

    QHash<QString, QVariant> values_;
    bool editing_;
};

// Thrown when a field is written while the row is neither being inserted nor edited.
class RowNotEditable : public std::logic_error {
public:
    explicit RowNotEditable(const QString& field);
};

} // namespace zentora
