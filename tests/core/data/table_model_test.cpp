#include "core/data/table_model.h"

#include "tests/core/data/data_fixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace zentora;

namespace {

class Model : public ::testing::Test, public DataFolderFixture {
protected:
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

TEST_F(Model, FetchesLazilyInTagOrder) {
    TableModel model(table, columns());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), TableModel::kChunk);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Name000"));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("Name001"));
    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 450);
    EXPECT_EQ(model.data(model.index(449, 0)).toString(), QStringLiteral("Name449"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Surname"));
    EXPECT_EQ(model.data(model.index(0, 1), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
}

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

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    table.goTo(recno);
    table.deleteRecord();
    EXPECT_GE(reset.count(), 1);
    model.fetchMore({});
    EXPECT_EQ(model.data(model.index(row, 0), Qt::ForegroundRole).value<QColor>(),
              QColor(0, 0, 255));
    EXPECT_TRUE(model.data(model.index(row, 0), TableModel::DeletedRole).toBool());

    table.setScope(QStringLiteral("NAME01"), QStringLiteral("NAME01"));
    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 10);
    table.clearScope();
    table.setActiveTagPosition(0);
    EXPECT_NO_THROW(table.clearScope()); // nothing to clear in record order
    table.setActiveTag(QStringLiteral("NAME"));
    table.setFilter(QStringLiteral("TYPE = \"3\""));
    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 45);
}
