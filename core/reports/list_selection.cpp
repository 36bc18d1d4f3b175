/*
 * Turns the window's list criteria into a selection that the report walk runs. A selection holds
 * xBase condition strings for the client row and for the test row, the index tag and key range
 * that limit the walked table, the status chosen, and the description the report prints. Each
 * Build function handles its groups of choices in order, one switch per group, and later groups
 * add to the description that earlier groups started. An incomplete date range stops the build
 * early and returns the selection with its error set, so ok() is false. The status helpers decide
 * which clients a report leaves out and how the report's note says so.
 */
#include "core/reports/list_selection.h"

#include "core/app/settings.h"
#include "core/clients/client_codes.h"
#include "core/data/data_table.h"

#include <algorithm>

namespace zentora {

namespace {

QString lit(const QString& text) {
    return ConditionLiteral(text);
}

QString num(double value) {
    return ConditionNumber(value);
}

// Eight digits with the year first, so text order matches date order. The conditions compare this
// text with DTOS(field).
QString dtos(const QDate& date) {
    return date.toString(QStringLiteral("yyyyMMdd"));
}

// Upper-cases the text and pads it with spaces to exactly width characters, cutting longer text.
// For example, "north" at width 12 becomes "NORTH" followed by seven spaces, for comparison with
// UPPER() of a fixed-width field.
QString padded(const QString& text, int width) {
    return text.toUpper().leftJustified(width, u' ', true);
}

// Drops trailing spaces only. Leading spaces stay, unlike trimmed().
QString rightTrimmed(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    return text.left(end);
}

// Conditions FIELD >= from and FIELD <= to on the DTOS form of a date field.
void addDateRange(QStringList& conditions, const QString& field, const QDate& from,
                  const QDate& to) {
    // Both ends of the range are inclusive. The dates go in as yyyyMMdd literals, so the
    // comparison is done on text.
    conditions << QStringLiteral("DTOS(%1) >= %2").arg(field, lit(dtos(from)))
               << QStringLiteral("DTOS(%1) <= %2").arg(field, lit(dtos(to)));
}

void addTextRange(QStringList& conditions, const QString& field, const QString& from,
                  const QString& to) {
    conditions << QStringLiteral("%1 >= %2").arg(field, lit(from))
               << QStringLiteral("%1 <= %2").arg(field, lit(to));
}

// SUBSTR is 1-based, so this reads the four characters from the second one on, turns them into a
// number and checks it against from..to inclusive.
void addBinauralRange(QStringList& conditions, int from, int to) {
    conditions << QStringLiteral("VAL(SUBSTR(BINAURAL,2,4)) >= %1").arg(num(from))
               << QStringLiteral("VAL(SUBSTR(BINAURAL,2,4)) <= %1").arg(num(to));
}

// Tag 2 "No tag" selects the clients whose mark is none of the tag-2 letters.
QString tag2Condition(const QString& code) {
    if (IsTag2Code(code))
        return QStringLiteral("MARK = %1").arg(lit(code));
    // Any other code, including empty, becomes a test that MARK does not occur in the joined
    // string of every tag-2 letter. $ is the xBase substring test.
    return QStringLiteral(".NOT. (MARK $ %1)").arg(lit(Tag2Codes().join(QString())));
}

QString tag1Caption(const Settings& s, int tag) {
    // Zero or a negative tag gives "No tag". Any positive tag goes to Tag1Name unchanged.
    return tag <= 0 ? QStringLiteral("No tag") : Tag1Name(s, tag);
}

QString tag2Caption(const Settings& s, const QString& code) {
    return IsTag2Code(code) ? Tag2Name(s, code) : QStringLiteral("No tag");
}

QString dateText(const Settings& s, const QDate& date) {
    return ShortDateText(s, date);
}

// A range with only one date set counts as incomplete.
bool incomplete(const QDate& from, const QDate& to) {
    return !from.isValid() || !to.isValid();
}

// Appends a piece that begins with its own joining words (" and ...", ", ..."); on an empty
// description the joining words go.
void appendPiece(QString& description, const QString& piece) {
    // For example, " and Site=X" on an empty description becomes "Site=X", while on "Group = ..."
    // it is appended whole.
    if (!description.isEmpty()) {
        description += piece;
        return;
    }
    QString text = piece;
    if (text.startsWith(QStringLiteral(" and ")))
        text = text.mid(5);
    else if (text.startsWith(QStringLiteral(", ")))
        text = text.mid(2);
    description = text;
}

QString statusCode(const QString& code) {
    // " t" gives "T", and an empty entry gives an empty code.
    return code.trimmed().toUpper().left(1);
}

} // namespace

QString DateEntryErrorText() {
    return QStringLiteral("Date entry error\nEnter year as 4 digit");
}

const QStringList& ClientReferenceTypes() {
    // Built on the first call and then shared.
    static const QStringList types = {QStringLiteral("Medicare"),   QStringLiteral("DVA"),
                                      QStringLiteral("Centrelink"), QStringLiteral("Client No"),
                                      QStringLiteral("Workcover"),  QStringLiteral("Insurance")};
    return types;
}

ListSelection BuildClientSelection(const ClientListCriteria& c, const Settings& s) {
    ListSelection sel;
    // Option 1 replaces this text and the later groups append to it. With option 1 left at All,
    // the result reads "All Clients and ...".
    sel.description = QStringLiteral("All Clients");
    // Each failure returns the selection built so far with the error set. Callers check ok()
    // before running anything.
    auto fail = [&sel] {
        sel.error = DateEntryErrorText();
        return sel;
    };

    switch (c.option1) {
    case ClientOption1::All:
        break;
    case ClientOption1::Postcode:
        addTextRange(sel.clientConditions, QStringLiteral("ZIP"), c.postcodeFrom, c.postcodeTo);
        sel.description = QStringLiteral("Client postcode >= ") + c.postcodeFrom +
                          QStringLiteral(" and <=") + c.postcodeTo;
        break;
    case ClientOption1::Tag1:
        // Tag 1 selects through the index rather than a condition: the MTAG tag limited to the key
        // of the tag number. The number is clamped to 0..kTag1Count, so out-of-range input still
        // gives a valid key.
        sel.clientTag = QStringLiteral("MTAG");
        sel.clientScope = QString::number(std::clamp(c.tag1, 0, kTag1Count));
        sel.description = QStringLiteral("Tag 1=") + tag1Caption(s, c.tag1);
        break;
    case ClientOption1::Tag2:
        sel.clientConditions << tag2Condition(c.tag2);
        sel.description = QStringLiteral("Tag 2=") + tag2Caption(s, c.tag2);
        break;
    case ClientOption1::Group:
        // The name is padded to 12 characters before the comparison, and the description keeps the
        // padding, unlike the option 2 group.
        sel.clientConditions << QStringLiteral("UPPER(GROUP) = %1").arg(lit(padded(c.group, 12)));
        sel.description = QStringLiteral("Group=") + padded(c.group, 12);
        break;
    case ClientOption1::DateEntered:
        if (incomplete(c.date1, c.date2))
            return fail();
        addDateRange(sel.clientConditions, QStringLiteral("ENTERED"), c.date1, c.date2);
        sel.description = QStringLiteral("Date Client entered from ") + dateText(s, c.date1) +
                          QStringLiteral("  to ") + dateText(s, c.date2);
        break;
    case ClientOption1::RecallDate:
        if (incomplete(c.date1, c.date2))
            return fail();
        addDateRange(sel.clientConditions, QStringLiteral("RECAL_DATE"), c.date1, c.date2);
        sel.description = QStringLiteral("Date Client recall from ") + dateText(s, c.date1) +
                          QStringLiteral("  to ") + dateText(s, c.date2);
        break;
    case ClientOption1::Reference:
        // The reference is compared trimmed and upper-cased, without padding.
        sel.clientConditions
            << QStringLiteral("UPPER(REFTYPE) = %1").arg(lit(c.reference.trimmed().toUpper()));
        sel.description = QStringLiteral("Reference=") + c.reference.trimmed().toUpper();
        break;
    }

    switch (c.option2) {
    case ClientOption2::All:
        break;
    case ClientOption2::LastAbnormal:
    case ClientOption2::LastNormal: {
        // Both choices share one path. The only difference is the letter Y or N.
        const bool abnormal = c.option2 == ClientOption2::LastAbnormal;
        sel.testConditions << QStringLiteral("ABNORMAL = %1")
                                  .arg(lit(abnormal ? QStringLiteral("Y") : QStringLiteral("N")));
        // A client without a test cannot meet a test condition, so the walk drops such clients.
        sel.testRequired = true;
        sel.description += abnormal ? QStringLiteral(" and last test Abnormal")
                                    : QStringLiteral(" and last test Normal");
        break;
    }
    case ClientOption2::Binaural:
        addBinauralRange(sel.testConditions, c.binauralFrom, c.binauralTo);
        sel.testRequired = true;
        // This piece starts with a comma instead of " and ".
        sel.description += QStringLiteral(", binaural % Loss between ") +
                           QString::number(c.binauralFrom) + QStringLiteral(" and ") +
                           QString::number(c.binauralTo);
        break;
    case ClientOption2::Status: {
        // The status condition always applies. The STATUS index scope is used only when option 1
        // left no scope (Tag 1 sets one) and the code is not empty.
        const QString code = statusCode(c.status);
        sel.clientConditions << QStringLiteral("STATUS = %1").arg(lit(code));
        // With T or D chosen here, ExcludedByStatus lets terminated or deceased clients into the
        // report.
        sel.chosenStatus = code;
        if (sel.clientScope.isEmpty() && !code.isEmpty()) {
            sel.clientTag = QStringLiteral("STATUS");
            sel.clientScope = code;
        }
        sel.description += QStringLiteral(" and Client Status=") + ClientStatusName(s, code);
        break;
    }
    case ClientOption2::Site:
        sel.clientConditions << QStringLiteral("UPPER(SITE) = %1").arg(lit(padded(c.site, 20)));
        sel.description += QStringLiteral(" and Site=") + padded(c.site, 20);
        break;
    case ClientOption2::Group:
        sel.clientConditions << QStringLiteral("UPPER(GROUP) = %1").arg(lit(padded(c.group2, 12)));
        // The condition uses the padded name, but the description uses the right-trimmed one.
        sel.description += QStringLiteral(" and Group=") + rightTrimmed(c.group2);
        break;
    case ClientOption2::RecallReason:
        sel.clientConditions
            << QStringLiteral("UPPER(RECALL_WHY) = %1").arg(lit(padded(c.recallReason, 25)));
        sel.description += QStringLiteral(" and Recall reason=") + rightTrimmed(c.recallReason);
        break;
    case ClientOption2::NeedsRecall:
        sel.clientConditions << QStringLiteral("RECALL_YES = \"Y\"");
        sel.description += QStringLiteral(" and needs recall");
        break;
    }

    switch (c.dateRange) {
    case ClientDateRange::All:
        break;
    case ClientDateRange::LastTestDate:
        if (incomplete(c.date3, c.date4))
            return fail();
        // This range is checked on the client's last test, so it also makes a test required.
        addDateRange(sel.testConditions, QStringLiteral("DATETEST"), c.date3, c.date4);
        sel.testRequired = true;
        // This piece starts with a plain space and no "and".
        sel.description += QStringLiteral(" Last test date from ") + dateText(s, c.date3) +
                           QStringLiteral("  to ") + dateText(s, c.date4);
        break;
    case ClientDateRange::RecallDate:
        if (incomplete(c.date3, c.date4))
            return fail();
        // If option 1 also chose a recall date range, both ranges must hold.
        addDateRange(sel.clientConditions, QStringLiteral("RECAL_DATE"), c.date3, c.date4);
        sel.description += QStringLiteral(" and Date Client recall from ") + dateText(s, c.date3) +
                           QStringLiteral("  to ") + dateText(s, c.date4);
        break;
    }
    return sel;
}

ListSelection BuildTestSelection(const TestListCriteria& c, const Settings& s) {
    ListSelection sel;
    // The client table is walked by ID to find each test's client. The description starts empty,
    // so the first piece decides its wording.
    sel.clientTag = QStringLiteral("ID");
    auto fail = [&sel] {
        sel.error = DateEntryErrorText();
        return sel;
    };

    switch (c.option1) {
    case TestOption1::All:
        break;
    case TestOption1::Group:
        sel.clientConditions << QStringLiteral("UPPER(GROUP) = %1").arg(lit(padded(c.group, 12)));
        sel.description = QStringLiteral("Group = ") + padded(c.group, 12);
        break;
    case TestOption1::Postcode:
        addTextRange(sel.clientConditions, QStringLiteral("ZIP"), c.postcodeFrom, c.postcodeTo);
        sel.description = QStringLiteral("Client postcode >= ") + c.postcodeFrom +
                          QStringLiteral(" and <=") + c.postcodeTo;
        break;
    case TestOption1::Tag1:
        // Unlike the client list, Tag 1 here is a TAG condition on the client row, clamped to
        // 0..9.
        sel.clientConditions << QStringLiteral("TAG = %1").arg(num(std::clamp(c.tag1, 0, 9)));
        sel.description = QStringLiteral("Tag=") + tag1Caption(s, c.tag1);
        break;
    case TestOption1::Tag2:
        sel.clientConditions << tag2Condition(c.tag2);
        sel.description = QStringLiteral("Tag 2=") + tag2Caption(s, c.tag2);
        break;
    case TestOption1::Site:
        sel.clientConditions << QStringLiteral("UPPER(SITE) = %1").arg(lit(padded(c.site, 20)));
        // Site is the only option 1 piece added through appendPiece. On an empty description its
        // leading " and " is dropped.
        appendPiece(sel.description, QStringLiteral(" and Site=") + rightTrimmed(c.site));
        break;
    }

    switch (c.option2) {
    case TestOption2::All:
        break;
    case TestOption2::Abnormal:
    case TestOption2::Normal: {
        const bool abnormal = c.option2 == TestOption2::Abnormal;
        sel.testConditions << QStringLiteral("ABNORMAL = %1")
                                  .arg(lit(abnormal ? QStringLiteral("Y") : QStringLiteral("N")));
        appendPiece(sel.description, abnormal ? QStringLiteral(" and last test Abnormal")
                                              : QStringLiteral(" and last test Normal"));
        break;
    }
    case TestOption2::Binaural:
        addBinauralRange(sel.testConditions, c.binauralFrom, c.binauralTo);
        appendPiece(sel.description, QStringLiteral(", binaural % Loss between ") +
                                         QString::number(c.binauralFrom) + QStringLiteral(" and ") +
                                         QString::number(c.binauralTo));
        break;
    case TestOption2::Keyword:
        // The keyword is trimmed, upper-cased and cut to 16 characters. The walk searches each
        // test's upper-cased plain interpretation text for it.
        sel.keyword = c.keyword.trimmed().toUpper().left(16);
        appendPiece(sel.description,
                    QStringLiteral(" and \"") + sel.keyword + QStringLiteral("\" in test comment"));
        break;
    case TestOption2::Status: {
        const QString code = statusCode(c.status);
        // Unlike the client list, no STATUS index scope is set here.
        sel.clientConditions << QStringLiteral("STATUS = %1").arg(lit(code));
        sel.chosenStatus = code;
        appendPiece(sel.description,
                    QStringLiteral(" and Employee Status=") + ClientStatusName(s, code));
        break;
    }
    }

    if (c.dateRange == TestListDateRange::TestDate) {
        if (incomplete(c.date1, c.date2))
            return fail();
        // The test date range limits the DATE index to the DTOS keys from..to. It does not add a
        // condition.
        sel.testScopeFrom = dtos(c.date1);
        sel.testScopeTo = dtos(c.date2);
        appendPiece(sel.description, QStringLiteral(" and Date tested from ") +
                                         dateText(s, c.date1) + QStringLiteral("  to ") +
                                         dateText(s, c.date2));
    }
    // When no piece was added, the description is still empty here.
    if (sel.description.isEmpty())
        sel.description = QStringLiteral("All Tests");
    return sel;
}

// Only T and D are ever left out, and each only when a different status, or none, was chosen. For
// example, client "t" stays when "T" is chosen and is left out when nothing is chosen.
bool ExcludedByStatus(const QString& clientStatus, const QString& chosenStatus) {
    const QString status = clientStatus.trimmed().toUpper();
    if (status == u"T")
        return chosenStatus != u"T";
    if (status == u"D")
        return chosenStatus != u"D";
    return false;
}

// Chosen "T" gives "Not including Deceased". Chosen "D" gives "Not including Terminated, " with
// the trailing comma and space. Any other choice names both.
QString NotIncludingText(const QString& chosenStatus) {
    QString text;
    if (chosenStatus != u"T")
        text += QStringLiteral("Terminated, ");
    if (chosenStatus != u"D")
        text += QStringLiteral("Deceased");
    return QStringLiteral("Not including ") + text;
}

QString GroupTagName(const Settings& s, int tag) {
    // Tags 1..15 index OTags from zero. Every other value, -1 included, gives "No Tag".
    if (tag < 1 || tag > 15)
        return QStringLiteral("No Tag");
    return s.OTags[static_cast<std::size_t>(tag - 1)];
}

GroupSelection BuildGroupSelection(const GroupListCriteria& c, const Settings& s) {
    if (!c.byTag)
        return {QString(), QStringLiteral("All Groups")};
    // The condition uses the tag as given. The 1..15 range check applies only to the caption,
    // through GroupTagName.
    return {QStringLiteral("TAG = %1").arg(num(c.tag)),
            QStringLiteral("Tag=") + GroupTagName(s, c.tag)};
}

ParagraphSelection BuildParagraphSelection(const ParagraphListCriteria& c, const Settings& s) {
    struct TypeChoice {
        const char* code;
        const char* description;
    };
    // Indexed by the enum's value, so the rows follow the enum's order. The empty code for All is
    // never put into a condition.
    static const TypeChoice types[] = {{"", "All Tests"},
                                       {"TEST", "Hearing Test"},
                                       {"TYMP", "Tympanometry"},
                                       {"HIST", "Patient History"},
                                       {"NOTE", "Note"}};
    // Indexed by the enum's value. Index 0 (All) adds no condition.
    static const char* const categories[] = {"",         "None",   "Normal",  "Mild",
                                             "Moderate", "Severe", "Profound"};
    ParagraphSelection sel;
    const auto& type = types[static_cast<int>(c.type)];
    sel.description = QString::fromLatin1(type.description);
    if (c.type != ParagraphTestType::All)
        sel.conditions << QStringLiteral("TEST = %1").arg(lit(QString::fromLatin1(type.code)));
    if (c.category != ParagraphCategory::All) {
        const QString name = QString::fromLatin1(categories[static_cast<int>(c.category)]);
        sel.conditions << QStringLiteral("UPPER(CATEGORY) = %1").arg(lit(name.toUpper()));
        sel.description += QStringLiteral(" and category = ") + name;
    }
    if (c.byDate) {
        if (incomplete(c.from, c.to)) {
            // This error carries only the first line of DateEntryErrorText, without the four-digit
            // year hint.
            sel.error = QStringLiteral("Date entry error");
            return sel;
        }
        addDateRange(sel.conditions, QStringLiteral("UPDATED"), c.from, c.to);
        sel.description += QStringLiteral(" and Date updated >=") + dateText(s, c.from) +
                           QStringLiteral(" and Date updated <=") + dateText(s, c.to);
    }
    return sel;
}

} // namespace zentora
