/*
 * Tests the steps around saving a client. ReviewClientSave asks a fixed sequence of questions
 * through a ScriptedPrompter and turns the answers into an outcome, a field to focus and whether
 * to restore the names. ReviewGivenName and ConfirmClientCancel cover the smaller prompts,
 * StoreClient writes the row and allocates an identifier for a new client, and PracticeLinkLine
 * and WritePracticeLink produce the fixed-width export line. The fixture's folder is given one
 * existing client so the duplicate-name questions have a row to find.
 */
#include "core/app/settings.h"
#include "core/clients/client_rules.h"
#include "core/clients/client_save.h"
#include "core/clients/practice_link.h"

#include "tests/core/clients/clients_fixture.h"
#include "tests/core/clients/record_lock_holder.h"

#include <QDir>
#include <QFile>

#include <functional>

using namespace zentora;

namespace {

// Short names for the two answers the scripted prompter is given.
constexpr auto Yes = PromptButton::Yes;
constexpr auto No = PromptButton::No;
using Outcome = SaveReview::Outcome;

// A client every question is happy with.
ClientRecord CompleteClient() {
    // Every field these checks look at is filled, so each case only has to blank or change the one
    // field it is about.
    ClientRecord r;
    r.setText(QStringLiteral("SURNAME"), QStringLiteral("NEWMAN"));
    r.setText(QStringLiteral("NAME"), QStringLiteral("PAUL"));
    r.setText(QStringLiteral("SEX"), QStringLiteral("M"));
    r.setDate(QStringLiteral("DOB"), QDate(1970, 5, 6));
    r.setText(QStringLiteral("STATUS"), QStringLiteral("N"));
    r.setText(QStringLiteral("TYPE"), QStringLiteral("1"));
    return r;
}

// One save scenario: the entry mode, the edits applied before the review, the answers queued in
// order, the exact question texts expected, and the result expected.
struct ReviewCase {
    const char* name;
    ClientEntryMode mode;
    std::function<void(ClientRecord&, Settings&)> setUp;
    std::vector<PromptButton> answers;
    QStringList questions;
    Outcome outcome;
    ClientFocus focus = ClientFocus::None;
    // Expected value of review.restoreNames, which is set when a name change is turned down.
    bool restoreNames = false;
};

} // namespace

class ClientSave : public ClientsFixture {
protected:
    void SetUp() override {
        ClientsFixture::SetUp();
        // This existing client is the row that the duplicate-name cases collide with.
        addClient(QStringLiteral("SMI00001"), QStringLiteral("SMITH"),
                  QStringLiteral("ALEXANDRINA"));
    }
};

TEST_F(ClientSave, QuestionsBeforeSaving) {
    const auto add = ClientEntryMode::Add;
    const auto change = ClientEntryMode::Change;
    // Builds a setUp step that writes one text field, so cases can be combined by calling several
    // of them.
    auto set = [](const char* field, const char* value) {
        return [=](ClientRecord& r, Settings&) {
            r.setText(QString::fromLatin1(field), QString::fromLatin1(value));
        };
    };
    const auto noDob = [](ClientRecord& r, Settings&) {
        r.setDate(QStringLiteral("DOB"), QDate());
    };
    // Differs from the original surname passed to the review, which triggers the name-changed
    // question in change mode.
    const auto rename = set("SURNAME", "NEWMANN");
    const auto duplicate = [](ClientRecord& r, Settings&) {
        r.setText(QStringLiteral("SURNAME"), QStringLiteral("smith"));
        // Matches the existing client only in the first 11 given-name letters, so it is found
        // through the duplicate key.
        r.setText(QStringLiteral("NAME"), QStringLiteral("Alexandrinas"));
    };
    const QString dup =
        DuplicateNameQuestion(QStringLiteral("smith"), QStringLiteral("Alexandrinas"));
    // The confirmation after a name change is this text followed by two newlines.
    const QString sure = AreYouSureQuestion() + QStringLiteral("\n\n");

    // The questions come in a fixed order: surname, sex, birth date, status, type, duplicate name
    // (add mode only) and name change (change mode only). The first answer that sends the user
    // back to a field ends the review.
    const std::vector<ReviewCase> cases = {
        {"complete", add, {}, {}, {}, Outcome::Save},
        {"blank surname, cancel",
         add,
         set("SURNAME", "  "),
         {Yes},
         {EmptySurnameQuestion()},
         Outcome::Abandon},
        {"blank surname, back",
         change,
         set("SURNAME", ""),
         {No},
         {EmptySurnameQuestion()},
         Outcome::BackToField,
         ClientFocus::Surname},
        {"no sex, enter now",
         add,
         set("SEX", ""),
         {Yes},
         {EmptySexQuestion()},
         Outcome::BackToField,
         ClientFocus::Sex},
        {"no sex, no birth date, both passed",
         add,
         [&](ClientRecord& r, Settings& s) {
             set("SEX", "")(r, s);
             // Answering No to both questions lets the save go ahead without a sex or a birth
             // date.
             noDob(r, s);
         },
         {No, No},
         {EmptySexQuestion(), EmptyDateOfBirthQuestion()},
         Outcome::Save},
        {"no birth date, enter now",
         add,
         noDob,
         {Yes},
         {EmptyDateOfBirthQuestion()},
         Outcome::BackToField,
         ClientFocus::DateOfBirth},
        {"no status",
         add,
         set("STATUS", ""),
         {Yes},
         {EmptyStatusQuestion()},
         Outcome::BackToField,
         ClientFocus::Status},
        {"no status, not compulsory",
         add,
         [&](ClientRecord& r, Settings& s) {
             set("STATUS", "")(r, s);
             // Status is asked about by default, and this turns that check off.
             s.StatusCompulsory = false;
         },
         {},
         {},
         Outcome::Save},
        {"no type, not compulsory", add, set("TYPE", ""), {}, {}, Outcome::Save},
        {"no type, compulsory",
         add,
         [&](ClientRecord& r, Settings& s) {
             set("TYPE", "")(r, s);
             // Type is not checked by default and is asked about only when this setting is on.
             s.TypeCompulsory = true;
         },
         {Yes},
         {EmptyTypeQuestion()},
         Outcome::BackToField,
         ClientFocus::Type},
        {"duplicate by the first 11 letters, declined",
         add,
         duplicate,
         {No},
         {dup},
         Outcome::ShowExisting},
        {"duplicate, added anyway", add, duplicate, {Yes}, {dup}, Outcome::Save},
        {"duplicate name in change mode is not asked",
         change,
         [&](ClientRecord& r, Settings& s) { duplicate(r, s); },
         {Yes, Yes},
         {NameChangedQuestion(), sure},
         Outcome::Save},
        {"name changed, declined",
         change,
         rename,
         {No},
         {NameChangedQuestion()},
         Outcome::Save,
         ClientFocus::None,
         true},
        {"name changed, not sure",
         change,
         rename,
         {Yes, No},
         {NameChangedQuestion(), sure},
         Outcome::Save,
         ClientFocus::None,
         true},
        {"name changed, sure",
         change,
         rename,
         {Yes, Yes},
         {NameChangedQuestion(), sure},
         Outcome::Save},
        {"name unchanged", change, {}, {}, {}, Outcome::Save},
    };
    // Each case works on a fresh copy of the record and the settings, so one case's changes never
    // reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientRecord record = CompleteClient();
        Settings s = settings;
        if (c.setUp)
            c.setUp(record, s);
        ScriptedPrompter p;
        for (auto a : c.answers)
            p.answer(a);
        const SaveReview review = ReviewClientSave(
            c.mode, record, {QStringLiteral("NEWMAN"), QStringLiteral("PAUL")}, s, dm.TableFind, p);
        EXPECT_EQ(p.texts(), c.questions);
        // A count of zero means no question was asked beyond the answers scripted for the case.
        EXPECT_EQ(p.unscripted, 0);
        EXPECT_EQ(review.outcome, c.outcome);
        EXPECT_EQ(review.focus, c.focus);
        EXPECT_EQ(review.restoreNames, c.restoreNames);
        if (c.outcome == Outcome::ShowExisting) {
            EXPECT_EQ(review.existingKey,
                      ClientDuplicateKey(QStringLiteral("smith"), QStringLiteral("Alexandrinas")));
        }
    }
}

TEST_F(ClientSave, GivenNameCheckUsesTheWholeName) {
    ScriptedPrompter p;
    // The full key decides, so the 12-letter given name counts as unique and no prompt is shown.
    EXPECT_EQ(
        ReviewGivenName(QStringLiteral("Smith"), QStringLiteral("Alexandrinas"), dm.TableFind, p),
        GivenNameOutcome::Unique);
    EXPECT_TRUE(p.shown.empty());
    // Two answers are queued: the next call uses No and the one after uses Yes.
    p.answer(No).answer(Yes);
    EXPECT_EQ(
        ReviewGivenName(QStringLiteral("Smith"), QStringLiteral("Alexandrina"), dm.TableFind, p),
        GivenNameOutcome::Abandon);
    // No to "add anyway" abandons the save. The prompt text has two spaces before "already".
    EXPECT_EQ(p.lastText(), QStringLiteral("Alexandrina Smith  already exists\n\nDo you want to "
                                           "add anyway ? "));
    EXPECT_EQ(p.shown.back().icon, PromptIcon::Warning);
    // Matching ignores case, and Yes gives AddAnyway.
    EXPECT_EQ(
        ReviewGivenName(QStringLiteral("SMITH"), QStringLiteral("ALEXANDRINA"), dm.TableFind, p),
        GivenNameOutcome::AddAnyway);
}

TEST_F(ClientSave, CancelAsksOnlyInAddMode) {
    ScriptedPrompter p;
    p.answer(No).answer(Yes);
    // In add mode the prompt beeps and asks first. No keeps the window open and Yes lets the
    // cancel go through.
    EXPECT_FALSE(ConfirmClientCancel(ClientEntryMode::Add, p));
    EXPECT_TRUE(ConfirmClientCancel(ClientEntryMode::Add, p));
    EXPECT_EQ(p.beeps, 2);
    EXPECT_EQ(p.lastText(), QStringLiteral("Are you sure ?"));
    EXPECT_TRUE(ConfirmClientCancel(ClientEntryMode::Change, p));
    EXPECT_TRUE(ConfirmClientCancel(ClientEntryMode::View, p));
    // Change and View return true without a prompt, so only the two add-mode prompts were shown.
    EXPECT_EQ(p.shown.size(), 2u);
    EXPECT_EQ(ClientEntryModeFrom(QStringLiteral("A")), ClientEntryMode::Add);
    EXPECT_EQ(ClientEntryModeFrom(QStringLiteral("E")), ClientEntryMode::Change);
    EXPECT_EQ(ClientEntryModeFrom(QStringLiteral("V")), ClientEntryMode::View);
    // Any code other than A or E, a blank one included, opens the window as View.
    EXPECT_EQ(ClientEntryModeFrom(QStringLiteral(" ")), ClientEntryMode::View);
}

TEST_F(ClientSave, StoreAddsWithANewIdentifier) {
    // With the counter at 41, the new client is given number 42.
    setCounter(1, 41);
    ClientRecord r = NewClientRecord(settings, QDate(2026, 12, 13));
    r.setText(QStringLiteral("SURNAME"), QStringLiteral("SMITH"));
    r.setText(QStringLiteral("NAME"), QStringLiteral("JANE"));
    const quint32 before = dm.TableClient.recordCount();
    // StoreClient appends the row, allocates its identifier, posts it and leaves the client cursor
    // on the new row.
    const StoredClient stored = StoreClient(dm, ClientEntryMode::Add, r);
    EXPECT_EQ(stored.id, QStringLiteral("SMI00042"));
    EXPECT_EQ(dm.TableClient.recordCount(), before + 1);
    EXPECT_EQ(dm.TableClient.recNo(), stored.recno);
    EXPECT_EQ(dm.TableClient.text(QStringLiteral("ID")), QStringLiteral("SMI00042"));
    EXPECT_EQ(dm.TableClient.text(QStringLiteral("OTHER7")), QStringLiteral("N"));
    EXPECT_EQ(dm.TableClient.date(QStringLiteral("ENTERED")), QDate(2026, 12, 13));
    EXPECT_FALSE(dm.TableClient.isEditing());
    EXPECT_EQ(counter(1), 42.0);
    // The new client is found by the other cursor at once.
    dm.TableFind.setActiveTag(QStringLiteral("ID"));
    // The row is posted, so a separate cursor can seek its identifier straight away.
    EXPECT_TRUE(dm.TableFind.seek(QStringLiteral("SMI00042")));
}

TEST_F(ClientSave, StoreChangeUnderAnotherWorkstationsLockFails) {
    const quint32 recno = dm.TableClient.recNo();
    ClientRecord r = ClientRecord::fromRow(dm.TableClient);
    r.setText(QStringLiteral("CITY"), QStringLiteral("NOWRA"));
    RecordLockHolder other;
    // Another workstation locks the client row, so the change cannot be posted.
    ASSERT_TRUE(other.start(folder(), QStringLiteral("client"), {QString::number(recno)}));
    // The failed attempt throws DataError. After the lock is released, the same record saves.
    EXPECT_THROW(StoreClient(dm, ClientEntryMode::Change, r), DataError);
    other.release();
    const StoredClient stored = StoreClient(dm, ClientEntryMode::Change, r);
    EXPECT_EQ(stored.recno, recno);
    dm.TableClient.goTo(recno);
    EXPECT_EQ(dm.TableClient.text(QStringLiteral("CITY")).trimmed(), QStringLiteral("NOWRA"));
    // A change keeps the existing identifier and does not allocate a new one.
    EXPECT_EQ(dm.TableClient.text(QStringLiteral("ID")), QStringLiteral("SMI00001"));
}

TEST(PracticeLink, LineLayout) {
    Settings s;
    InitSettingsDefaults(s, QStringLiteral("/data"));
    ClientRecord c;
    c.setText(QStringLiteral("ID"), QStringLiteral("SMI00042"));
    c.setText(QStringLiteral("SURNAME"), QStringLiteral("SMITH"));
    c.setText(QStringLiteral("NAME"), QStringLiteral("JANE"));
    c.setText(QStringLiteral("STREET"), QStringLiteral("1 Main St"));
    c.setText(QStringLiteral("CITY"), QStringLiteral("NOWRA"));
    c.setText(QStringLiteral("ZIP"), QStringLiteral("2541"));
    c.setDate(QStringLiteral("DOB"), QDate(1970, 5, 6));
    c.setText(QStringLiteral("TELH"), QStringLiteral("02 4422 1234"));
    c.setText(QStringLiteral("SEX"), QStringLiteral("F"));
    c.setText(QStringLiteral("REFNO"), QStringLiteral("E-778"));
    // The line is built from fixed-width columns with gaps of spaces between them. The birth date
    // is written as dd/MM/yyyy, and the final letter is "A" when the third argument is true.
    const QString line = PracticeLinkLine(c, s, true);
    const QString expected =
        QStringLiteral("SMI00042") + QString(6, u' ') + QStringLiteral("SMITH").leftJustified(25) +
        QString(12, u' ') + QStringLiteral("JANE").leftJustified(18) + QString(12, u' ') +
        QStringLiteral("1 Main St").leftJustified(40) + QString(12, u' ') +
        QStringLiteral("NOWRA").leftJustified(25) + QString(5, u' ') +
        QStringLiteral("2541").leftJustified(10) + QStringLiteral("06/05/1970") +
        QString(41, u' ') + QStringLiteral("02 4422 1234").leftJustified(14) + QString(16, u' ') +
        QStringLiteral("F") + QString(14, u' ') + QStringLiteral("E-778").leftJustified(20) +
        QString(11, u' ') + QStringLiteral("A");
    EXPECT_EQ(line, expected);
    // No date of birth: the column is empty; a changed client ends in "U".
    c.setDate(QStringLiteral("DOB"), QDate());
    const QString changed = PracticeLinkLine(c, s, false);
    // With no birth date the line comes out ten characters shorter, so the date column is dropped
    // rather than padded. The false flag makes the line end in "U".
    EXPECT_EQ(changed.size(), line.size() - 10);
    EXPECT_TRUE(changed.endsWith(u'U'));
}

TEST(PracticeLink, AppendsAndReportsAFolderThatCannotBeWritten) {
    testsupport::TempDir dir;
    Settings s;
    InitSettingsDefaults(s, QString::fromStdString(dir.path().string()));
    ClientRecord c;
    c.setText(QStringLiteral("SURNAME"), QStringLiteral("ÉTIENNE"));
    ScriptedPrompter p;
    // An empty MDPath still writes, to PracticeLinkPath for these settings.
    s.MDPath = QString();
    ASSERT_TRUE(WritePracticeLink(c, s, true, p));
    ASSERT_TRUE(WritePracticeLink(c, s, false, p));
    QFile f(PracticeLinkPath(s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QList<QByteArray> lines = bytes.split('\n');
    // Each call appends a line ending in "\r\n", so two calls split on "\n" into two lines and an
    // empty tail.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("A\r"));
    EXPECT_TRUE(lines[1].endsWith("U\r"));
    // The surname column starts after the 8-character identifier and 6 spaces, at offset 14.
    EXPECT_EQ(lines[0].mid(14, 7), QByteArray("\xC9TIENNE")); // Windows-1252
    EXPECT_TRUE(p.shown.empty());

    s.MDPath = QString::fromStdString((dir.path() / "missing" / "deeper").string());
    // A folder that cannot be created makes the write fail with one beep and an error message
    // naming the path in native form.
    EXPECT_FALSE(WritePracticeLink(c, s, true, p));
    EXPECT_EQ(p.beeps, 1);
    EXPECT_EQ(p.lastText(), QStringLiteral("Error creating ") +
                                QDir::toNativeSeparators(PracticeLinkPath(s)) +
                                QStringLiteral("\nYou need to select a new path\nor cancel Active "
                                               "Link, in Setup > preference!\n\n"));
}
