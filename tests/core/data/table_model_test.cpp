/*
 * Tests TableModel, which shows a DataTable's rows under its active tag, scope, filter and
 * deleted-row setting. Where the index alone gives each row's place, the model counts all rows up
 * front. Under a filter, or with deleted rows hidden, it walks the table in chunks, opens windows
 * around far records and fetches the rows above them on request. The tests compare the model's
 * rows with a plain cursor walk and check that reading leaves the table cursor where it was.
 * QAbstractItemModelTester guards the model's consistency.
 */
#include "core/data/table_model.h"

#include "tests/core/data/data_fixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace zentora;

namespace {

class Model : public ::testing::Test, public DataFolderFixture {
protected:
    // Names are added in reverse, Name449 first, so record order and NAME tag order are opposite:
    // record 1 is Name449, and row 0 under the tag is Name000 (record 450).
    void SetUp() override {
        QStringList names;
        for (int i = 0; i < 450; ++i)
            names << QStringLiteral("Name%1").arg(449 - i, 3, 10, QChar(u'0'));
        addClients(names);
        table.setFolder(folder());
        table.open();
        table.setActiveTag(QStringLiteral("NAME"));
    }
    DataTable table{TableId::Client, QStringLiteral("TableClient")};
    // Three columns: surname text, a check column over RECALL_YES, and TYPE with a yellow
    // background only where TYPE is 1 (an invalid QColor otherwise).
    std::vector<TableColumn> columns() {
        TableColumn surname{QStringLiteral("SURNAME"), QStringLiteral("Surname")};
        TableColumn recall{QStringLiteral("RECALL_YES"), QStringLiteral("Recall"),
                           TableColumn::Kind::Check};
        TableColumn type{QStringLiteral("TYPE"), QStringLiteral("Type")};
        type.background = [](const DataTable& t) {
            return t.text(QStringLiteral("TYPE")) == u"1" ? QColor(Qt::yellow) : QColor();
        };
        return {surname, recall, type};
    }
};

} // namespace

// Under the NAME tag all 450 rows are counted at once, with nothing left to fetch. Rows follow the
// tag, so Name000 comes first.
TEST_F(Model, CountsRowsOnTheIndexInTagOrder) {
    TableModel model(table, columns());
    EXPECT_TRUE(model.countsRows());
    EXPECT_EQ(model.rowCount(), 450);
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Name000"));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("Name001"));
    EXPECT_EQ(model.data(model.index(449, 0)).toString(), QStringLiteral("Name449"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Surname"));
    EXPECT_EQ(model.data(model.index(0, 1), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
}

// first and next put the cursor on row 1, Name001. Reading row 150 must not move the cursor;
// makeCurrent is the call that does.
TEST_F(Model, ReadingRowsLeavesTheCursorAlone) {
    TableModel model(table, columns());
    table.first();
    table.next();
    const quint32 current = table.recNo();
    model.fetchMore({});
    model.data(model.index(150, 0));
    EXPECT_EQ(table.recNo(), current);
    const int row = model.rowOf(current);
    EXPECT_EQ(row, 1);
    model.makeCurrent(10);
    EXPECT_EQ(table.recNo(), model.recnoAt(10));
}

TEST_F(Model, RolesAndRefresh) {
    TableModel model(table, columns());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.fetchMore({});
    const int row = 3;
    const quint32 recno = model.recnoAt(row);
    const bool typeOne = model.data(model.index(row, 2)).toString() == u"1";
    EXPECT_EQ(model.data(model.index(row, 2), Qt::BackgroundRole).isValid(), typeOne);
    EXPECT_FALSE(model.data(model.index(row, 0), Qt::ForegroundRole).isValid());

    // Deleting a record resets the model. The deleted row is then drawn blue and reports
    // DeletedRole.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    table.goTo(recno);
    table.deleteRecord();
    EXPECT_GE(reset.count(), 1);
    model.fetchMore({});
    EXPECT_EQ(model.data(model.index(row, 0), Qt::ForegroundRole).value<QColor>(),
              QColor(0, 0, 255));
    EXPECT_TRUE(model.data(model.index(row, 0), TableModel::DeletedRole).toBool());

    // A scope of NAME01 to NAME01 keeps the ten keys Name010 to Name019.
    table.setScope(QStringLiteral("NAME01"), QStringLiteral("NAME01"));
    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 10);
    table.clearScope();
    // Position 0 is record order, where there is no scope to clear.
    table.setActiveTagPosition(0);
    EXPECT_NO_THROW(table.clearScope()); // nothing to clear in record order
    table.setActiveTag(QStringLiteral("NAME"));
    table.setFilter(QStringLiteral("TYPE = \"3\""));
    while (model.canFetchMore({}))
        model.fetchMore({});
    // Under the TYPE filter, 45 of the 450 rows pass once fetching has run to the end.
    EXPECT_EQ(model.rowCount(), 45);
}

// Rows found by their position on the index are the rows a walk finds, in every order and
// scope; a filter or hidden deleted rows fall back to the walk.
TEST_F(Model, PositionsAgreeWithTheWalk) {
    TableModel model(table, columns());
    const auto walk = [this] {
        std::vector<quint32> recnos;
        for (table.first(); !table.eof(); table.next())
            recnos.push_back(table.recNo());
        return recnos;
    };
    const auto rows = [&model] {
        while (model.canFetchMore({}))
            model.fetchMore({});
        std::vector<quint32> recnos;
        for (int r = 0; r < model.rowCount(); ++r)
            recnos.push_back(model.recnoAt(r));
        return recnos;
    };
    // Compares the model's rows with a cursor walk under the current setting, checks whether the
    // model counted or walked, and checks rowOf for every record.
    const auto check = [&](const char* what, bool counted) {
        SCOPED_TRACE(what);
        EXPECT_EQ(model.countsRows(), counted);
        const auto expected = walk();
        EXPECT_EQ(rows(), expected);
        // Each record's row, from the last one back.
        for (std::size_t i = expected.size(); i-- > 0;)
            ASSERT_EQ(model.rowOf(expected[i]), static_cast<int>(i));
    };
    check("name tag", true);
    table.goTo(5);
    table.deleteRecord();
    table.setScope(QStringLiteral("NAME1"), QStringLiteral("NAME2"));
    check("scope", true);
    // A low bound above the high bound gives an empty scope, which is still counted.
    table.setScope(QStringLiteral("NAME3"), QStringLiteral("NAME1"));
    check("empty scope", true);
    table.clearScope();
    table.setActiveTagPosition(0);
    check("record order", true);
    table.setActiveTag(QStringLiteral("NAME"));
    table.setShowDeleted(false);
    check("deleted rows hidden", false);
    table.setShowDeleted(true);
    table.setFilter(QStringLiteral("TYPE = \"3\""));
    check("filter", false);
    // Record 5 does not pass the filter, so it has no row.
    EXPECT_EQ(model.rowOf(5), -1);
    table.clearFilter();
    // Rows appended since are counted at the next change.
    table.append();
    table.setText(QStringLiteral("SURNAME"), QStringLiteral("AAA"));
    table.post();
    const quint32 added = table.recNo();
    check("after an append", true);
    EXPECT_EQ(model.rowOf(added), 0);
}

// Under a filter a record far down starts a window of rows around it instead of a walk from
// the top; the rows before it come in from the top, and the whole is the walk's order.
TEST(FilteredModel, WindowsAroundAFarRecord) {
    DataFolderFixture data;
    QStringList names;
    // Three walk budgets of clients with half passing the filter, so the record chosen below sits
    // past one budget's worth of passing rows.
    const int total = TableModel::kWalkBudget * 3;
    for (int i = 0; i < total; ++i)
        names << QStringLiteral("Name%1").arg(i, 5, 10, QChar(u'0'));
    data.addClients(names);
    DataTable table(TableId::Client, QStringLiteral("TableClient"));
    table.setFolder(data.folder());
    table.open();
    table.setActiveTag(QStringLiteral("NAME"));
    // Every other client passes.
    table.setFilter(QStringLiteral("odd"), [](const DataTable& t) {
        return t.text(QStringLiteral("SURNAME")).trimmed().right(1).toInt() % 2 == 1;
    });
    std::vector<quint32> walk;
    for (table.first(); !table.eof(); table.next())
        walk.push_back(table.recNo());
    ASSERT_EQ(static_cast<int>(walk.size()), total / 2);

    TableModel model(table, {TableColumn{QStringLiteral("SURNAME"), QStringLiteral("Surname")}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_FALSE(model.countsRows());
    // The third passing record from the end. rowOf builds a window around it holding fewer rows
    // than one walk budget.
    const quint32 far = walk[walk.size() - 3];
    const int row = model.rowOf(far);
    ASSERT_GE(row, 0);
    EXPECT_EQ(model.recnoAt(row), far);
    EXPECT_LT(model.rowCount(), TableModel::kWalkBudget);
    // Not a passing row: no window.
    EXPECT_EQ(model.rowOf(1), -1);
    // fetchHead brings in the rows above the window and fetchMore brings in those below. Together
    // they must match the walk and put the far record at its true row.
    EXPECT_TRUE(model.canFetchHead());
    while (model.canFetchHead())
        model.fetchHead();
    while (model.canFetchMore({}))
        model.fetchMore({});
    std::vector<quint32> rows;
    for (int r = 0; r < model.rowCount(); ++r)
        rows.push_back(model.recnoAt(r));
    EXPECT_EQ(rows, walk);
    EXPECT_EQ(model.rowOf(far), static_cast<int>(walk.size()) - 3);
}

// Under a filter both ends of the rows are reached from a window anywhere, and a row's number
// is its place under the filter or none at all.
TEST(FilteredModel, ReachesBothEndsAndNumbersRowsByTheirPlace) {
    DataFolderFixture data;
    QStringList names;
    for (int i = 0; i < 300; ++i)
        names << QStringLiteral("Name%1").arg(i, 3, 10, QChar(u'0'));
    data.addClients(names);
    DataTable table(TableId::Client, QStringLiteral("TableClient"));
    table.setFolder(data.folder());
    table.open();
    table.setActiveTag(QStringLiteral("NAME"));
    table.setFilter(QStringLiteral("odd"), [](const DataTable& t) {
        return t.text(QStringLiteral("SURNAME")).trimmed().right(1).toInt() % 2 == 1;
    });
    std::vector<quint32> walk;
    for (table.first(); !table.eof(); table.next())
        walk.push_back(table.recNo());
    ASSERT_EQ(walk.size(), 150u);

    TableModel model(table, {TableColumn{QStringLiteral("SURNAME"), QStringLiteral("Surname")}});
    // Chunks of 20 rows, out of 150 passing. The vertical header numbers rows from 1, so row 19
    // reads 20.
    model.setChunkSize(20);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto number = [&model](int row) {
        return model.headerData(row, Qt::Vertical).toString();
    };
    model.fetchMore({});
    EXPECT_LT(model.rowCount(), 150); // chunks from the top, not every row
    EXPECT_EQ(number(19), QStringLiteral("20"));

    // showLast holds a window at the bottom. Its last row is the last passing record and nothing
    // follows, but its rows have no numbers because their distance from the top is unknown.
    model.showLast();
    ASSERT_GT(model.rowCount(), 0);
    EXPECT_EQ(model.recnoAt(model.rowCount() - 1), walk.back());
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_TRUE(number(model.rowCount() - 1).isEmpty()); // its place is not known here
    const quint32 current = table.recNo();
    // heldRowOf answers only from the rows held now, so the first passing record gives -1 here.
    EXPECT_EQ(model.heldRowOf(walk.back()), model.rowCount() - 1);
    EXPECT_EQ(model.heldRowOf(walk.front()), -1);

    // showFirst returns to the top without moving the table cursor.
    model.showFirst();
    EXPECT_EQ(model.recnoAt(0), walk.front());
    EXPECT_EQ(number(0), QStringLiteral("1"));
    EXPECT_EQ(table.recNo(), current); // the cursor stays where it was

    // A window around a far record, then the rows before it: numbered once the top is in.
    model.rowOf(walk[140]);
    EXPECT_TRUE(model.canFetchHead());
    EXPECT_TRUE(number(0).isEmpty());
    while (model.canFetchHead())
        model.fetchHead();
    // Once the head is filled, row 140 holds walk[140] and is numbered 141.
    EXPECT_EQ(model.recnoAt(140), walk[140]);
    EXPECT_EQ(number(140), QStringLiteral("141"));
}
