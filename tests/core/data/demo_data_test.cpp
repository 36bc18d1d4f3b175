// Every row of a demo folder must be one the windows themselves could have stored.
#include "core/data/demo_data.h"

#include "core/app/settings.h"
#include "core/audiometry/test_codes.h"
#include "core/audiometry/test_encoding.h"
#include "core/clients/client_codes.h"
#include "core/clients/client_id.h"
#include "core/clients/client_rules.h"
#include "core/data/data_folder.h"

#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace zentora;

namespace {

QString str(const QString& s) {
    return s;
}

// Walks a table of the folder, handing each row to `check`.
void eachRow(const QString& folder, TableId id, const std::function<void(DataTable&)>& check) {
    // Each walk uses a cursor of its own named "check", going from first() to eof().
    DataTable t(id, QStringLiteral("check"));
    t.setFolder(folder);
    t.open();
    for (t.first(); !t.eof(); t.next())
        check(t);
}

// Character fields come back padded to their width, so values are trimmed before being compared
// with codes and other fields.
QString field(const DataTable& t, const char* name) {
    return t.text(QString::fromLatin1(name)).trimmed();
}

// Collects the code of each item; duplicate codes collapse into one entry.
QSet<QString> codesOf(const std::vector<CodeItem>& items) {
    QSet<QString> codes;
    for (const auto& item : items)
        codes.insert(item.code);
    return codes;
}

// A flag must be exactly Y or N after trimming; an empty flag fails.
bool isYesNo(const QString& flag) {
    return flag == u"Y" || flag == u"N";
}

class DemoData : public ::testing::Test {
protected:
    // The demo folder is generated once for the whole suite, with 80 clients and a fixed seed of
    // 77. The settings are the folder's defaults with the demo's own settings applied on top, so
    // the checks use what the program would run with.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        DemoOptions options;
        options.clients = 80;
        options.seed = 77;
        summary = GenerateDemoData(dir->path(), options);
        settings = new Settings;
        InitSettingsDefaults(*settings, dir->path());
        ApplyDemoSettings(*settings);
    }
    // Settings is freed before the directory. QTemporaryDir removes its folder and everything
    // generated in it when deleted.
    static void TearDownTestSuite() {
        delete settings;
        delete dir;
    }
    static QString folder() { return dir->path(); }
    // The values of one column of a lookup table.
    static QSet<QString> column(TableId id, const char* name) {
        QSet<QString> values;
        eachRow(folder(), id, [&](DataTable& t) { values.insert(field(t, name)); });
        return values;
    }

    // Static, because gtest builds a new fixture object for each test. These live from
    // SetUpTestSuite to TearDownTestSuite.
    static inline QTemporaryDir* dir = nullptr;
    static inline Settings* settings = nullptr;
    // Counts reported by GenerateDemoData; the walks below compare them with the rows actually
    // found.
    static inline DemoSummary summary;
};

} // namespace

// Checks every client row against the rules the client window applies on saving. These are the
// case of names and city, the state implied by the postcode, the sex implied by the title, and
// codes drawn from the lookup tables. They also include Y/N flags, tag ranges, and an 8-character
// identifier derived from the surname that is unique in the folder.
TEST_F(DemoData, ClientsAreStoredAsTheClientWindowSavesThem) {
    const QSet<QString> groups = column(TableId::Group, "GROUP");
    const QSet<QString> sites = column(TableId::Site, "SITE");
    const QSet<QString> reasons = column(TableId::Recall, "REASON");
    QSet<QString> statuses;
    for (const auto& status : ClientStatusCodes())
        statuses.insert(status.code);
    // The Australian state and territory abbreviations STATE must be one of.
    const QSet<QString> states = {
        QStringLiteral("ACT"), QStringLiteral("NSW"), QStringLiteral("NT"),  QStringLiteral("QLD"),
        QStringLiteral("SA"),  QStringLiteral("TAS"), QStringLiteral("VIC"), QStringLiteral("WA")};
    QSet<QString> ids;
    int rows = 0;
    eachRow(folder(), TableId::Client, [&](DataTable& c) {
        ++rows;
        const QString surname = field(c, "SURNAME");
        const QString id = field(c, "ID");
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(surname.isEmpty());
        EXPECT_EQ(str(surname), surname.toUpper());
        EXPECT_EQ(str(field(c, "NAME")), GivenNameCase(field(c, "NAME"), settings->UpperNam));
        EXPECT_EQ(str(field(c, "TITLE")), UpperFirstLetter(field(c, "TITLE")));
        EXPECT_EQ(str(field(c, "CITY")), field(c, "CITY").toUpper());
        EXPECT_TRUE(states.contains(field(c, "STATE")));
        const QString impliedState = StateForPostcode(field(c, "ZIP"));
        // An empty result means the postcode implies no state; then any listed state is accepted.
        if (!impliedState.isEmpty()) {
            EXPECT_EQ(str(field(c, "STATE")), impliedState);
        }
        // The sex the title implies, as leaving the title sets it.
        EXPECT_EQ(str(field(c, "SEX")), SexForTitle(field(c, "TITLE")));
        EXPECT_TRUE(c.date(QStringLiteral("DOB")).isValid());
        EXPECT_TRUE(statuses.contains(field(c, "STATUS")));
        // The type must have a non-blank name under these settings.
        EXPECT_FALSE(ClientTypeName(*settings, field(c, "TYPE")).trimmed().isEmpty());
        EXPECT_TRUE(groups.contains(field(c, "GROUP")));
        EXPECT_TRUE(sites.contains(field(c, "SITE")));
        EXPECT_TRUE(isYesNo(field(c, "RECALL_YES")));
        if (field(c, "RECALL_YES") == u"Y") {
            EXPECT_TRUE(reasons.contains(field(c, "RECALL_WHY")));
        } else {
            EXPECT_TRUE(field(c, "RECALL_WHY").isEmpty());
        }
        for (const char* flag : {"EXPLOSIVES", "HOBBIES", "POWERTOOLS", "TROUBLE", "ANTIBIOTIC",
                                 "REFERRED", "OTHER1", "OTHER2", "OTHER3"})
            EXPECT_TRUE(isYesNo(field(c, flag))) << flag;
        const int tag = static_cast<int>(c.number(QStringLiteral("TAG")));
        // TAG is numeric, from 0 up to kTag1Count inclusive.
        EXPECT_TRUE(tag >= 0 && tag <= kTag1Count);
        // MARK is optional but, when present, must be a known tag-2 code.
        EXPECT_TRUE(field(c, "MARK").isEmpty() || IsTag2Code(field(c, "MARK")));
        EXPECT_TRUE(c.date(QStringLiteral("ENTERED")).isValid());
        // The identifier the client window allocates for the surname.
        EXPECT_EQ(id.size(), 8);
        // ClientIdCandidate, given the surname and the number after the first three characters,
        // must rebuild the stored ID exactly. The ids set then rejects any repeat.
        EXPECT_EQ(str(id), ClientIdCandidate(surname, id.mid(3).toLongLong()));
        EXPECT_FALSE(ids.contains(id));
        ids.insert(id);
    });
    // The walk must see as many clients as the generator reported.
    EXPECT_EQ(rows, summary.clients);
}

// Builds name lookups from the tester, make and client tables first. Each test must then copy its
// client's group and site, its tester's title and approval number and its audiometer's serial, and
// hold coded fields, flags and thresholds in the form the test window leaves them.
TEST_F(DemoData, TestsAreStoredAsTheTestWindowSavesThem) {
    QHash<QString, std::pair<QString, QString>> testers; // name -> title, approval
    eachRow(folder(), TableId::Tester, [&](DataTable& t) {
        testers.insert(field(t, "NAME"), {field(t, "TITLE"), field(t, "APPRO_NO")});
    });
    QHash<QString, QString> makes; // make -> serial
    eachRow(folder(), TableId::Make,
            [&](DataTable& t) { makes.insert(field(t, "MAKE"), field(t, "SERIAL")); });
    QHash<QString, std::tuple<QString, QString, QDate>> clients; // id -> group, site, birth
    eachRow(folder(), TableId::Client, [&](DataTable& c) {
        clients.insert(field(c, "ID"),
                       {field(c, "GROUP"), field(c, "SITE"), c.date(QStringLiteral("DOB"))});
    });
    const QSet<QString> types = codesOf(testTypeDefaults());
    const QSet<QString> stimuli = codesOf(stimulusCodes());
    const QSet<QString> otoscopy = codesOf(otoscopyCodes());
    int rows = 0;
    eachRow(folder(), TableId::Test, [&](DataTable& t) {
        ++rows;
        SCOPED_TRACE((field(t, "ID") + u' ' + field(t, "DATETEST")).toStdString());
        // ASSERT inside the lambda returns only from this row's check: a test with an unknown
        // client skips its remaining checks, and the walk goes on.
        ASSERT_TRUE(clients.contains(field(t, "ID")));
        const auto& [group, site, birth] = clients.value(field(t, "ID"));
        EXPECT_EQ(str(field(t, "GROUP")), group);
        EXPECT_EQ(str(field(t, "SITE")), site);
        const QDate date = t.date(QStringLiteral("DATETEST"));
        // Test dates may not lie after today.
        EXPECT_TRUE(date.isValid() && date <= QDate::currentDate());
        // AGE must equal AgeAtTest for the client's birth date and the test date, with both sides
        // trimmed.
        EXPECT_EQ(str(field(t, "AGE")), AgeAtTest(birth, date).trimmed());
        EXPECT_TRUE(types.contains(field(t, "TESTTYPE")));
        EXPECT_TRUE(stimuli.contains(field(t, "FREEF")));
        // Free-field stimulus F means levels in SPL; any other stimulus means HL.
        EXPECT_EQ(str(field(t, "AIRHL")),
                  field(t, "FREEF") == u"F" ? QStringLiteral("SPL") : QStringLiteral("HL"));
        EXPECT_TRUE(otoscopy.contains(field(t, "VISUAL_L")));
        EXPECT_TRUE(otoscopy.contains(field(t, "VISUAL_R")));
        ASSERT_TRUE(testers.contains(field(t, "TESTER")));
        EXPECT_EQ(str(field(t, "TITLE")), testers.value(field(t, "TESTER")).first);
        EXPECT_EQ(str(field(t, "APPRO_NO")), testers.value(field(t, "TESTER")).second);
        ASSERT_TRUE(makes.contains(field(t, "MAKE1")));
        EXPECT_EQ(str(field(t, "SN1")), makes.value(field(t, "MAKE1")));
        // CAL1 is stored as text in day/month/year form.
        EXPECT_TRUE(QDate::fromString(field(t, "CAL1"), QStringLiteral("dd/MM/yyyy")).isValid());
        for (const char* flag : {"DIZZINESS", "RINGING", "COLDS", "DISCHARGES", "MUMPS", "OTHER1",
                                 "OTHER2", "OTHER3", "HISTCHANGE", "ABNORMAL"})
            EXPECT_TRUE(isYesNo(field(t, flag))) << flag;
        // Thresholds as typed boxes leave them.
        const QString air = t.text(QStringLiteral("AIR"));
        const QString bone = t.text(QStringLiteral("BONE"));
        // AIR and BONE are read untrimmed so the slot positions stay fixed: 22 slots of three
        // characters, 66 in all.
        ASSERT_EQ(air.size(), 66);
        ASSERT_EQ(bone.size(), 66);
        for (int slot = 0; slot < 22; ++slot) {
            // Each slot must already be in the form NormalizeThreshold produces, so normalizing it
            // changes nothing.
            EXPECT_EQ(str(NormalizeThreshold(air.mid(3 * slot, 3))), air.mid(3 * slot, 3));
            EXPECT_EQ(str(NormalizeThreshold(bone.mid(3 * slot, 3))), bone.mid(3 * slot, 3));
            // Slots 0, 10, 11 and 21, the first and last of each run of 11, must hold "---" in
            // BONE.
            if (slot % 11 == 0 || slot % 11 == 10) {
                EXPECT_EQ(str(bone.mid(3 * slot, 3)), QStringLiteral("---"));
            }
        }
        // Each position of a mask holds either 'm' or a blank.
        for (const char* mask : {"AMASK", "BMASK"})
            for (const QChar flag : t.text(QString::fromLatin1(mask)))
                EXPECT_TRUE(flag == u'm' || flag == u' ') << mask;
        EXPECT_TRUE(field(t, "AIRNORM_L") == u"N" || field(t, "AIRNORM_L") == u"A");
        // ABNORMAL is Y exactly when AIRNORM_L or AIRNORM_R is A.
        EXPECT_EQ(str(field(t, "ABNORMAL")),
                  field(t, "AIRNORM_L") == u"A" || field(t, "AIRNORM_R") == u"A"
                      ? QStringLiteral("Y")
                      : QStringLiteral("N"));
        // The memo is rich text and must begin with the RTF header.
        EXPECT_TRUE(t.text(QStringLiteral("MEMO")).startsWith(QStringLiteral("{\\rtf1")));
    });
    EXPECT_EQ(rows, summary.tests);
}

// The demo's free questions in TestQuests must not be blank. Compared in upper case, none may
// repeat a fixed question from testQuestions or one of the captions the audiogram report prints.
TEST_F(DemoData, FreeTestQuestionsDoNotRepeatTheFixedOnes) {
    QSet<QString> fixed;
    for (const auto& question : testQuestions({}))
        fixed.insert(question.caption.toUpper());
    // The captions the audiogram report prints for the fixed answers.
    for (const char* caption :
         {"Dizziness", "Discharges", "Frequent colds", "Ringing in ears", "Mumps /  measles"})
        fixed.insert(QString::fromLatin1(caption).toUpper());
    for (const QString& question : settings->TestQuests) {
        EXPECT_FALSE(question.trimmed().isEmpty());
        EXPECT_FALSE(fixed.contains(question.toUpper())) << question.toStdString();
    }
}

// A demo text longer than its field would show cut in the lists ("Medical referral follow-u").
TEST(DemoTexts, EveryTextFitsItsField) {
    // Each demo text is paired with the table and field it is written to.
    const std::vector<DemoFieldText> texts = DemoFieldTexts();
    ASSERT_FALSE(texts.empty());
    for (const DemoFieldText& t : texts) {
        // A non-positive width stops the test at once, naming the field.
        const int width = CharacterFieldLength(t.table, t.field);
        ASSERT_GT(width, 0) << t.field.toStdString();
        // Lengths are compared in QChars; the failure message names the file, field and text.
        EXPECT_LE(t.text.size(), width)
            << TableSpecFor(t.table).fileName.toStdString() << " " << t.field.toStdString()
            << ": \"" << t.text.toStdString() << "\"";
    }
}
