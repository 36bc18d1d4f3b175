#pragma once

#include "core/data/data_module.h"

#include "tests/core/data/data_fixture.h"

#include <gtest/gtest.h>

// A data folder with its tables and an open data module over it.
class ClientsFixture : public ::testing::Test, public DataFolderFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(dm.mOpenDbf()) << prompter.texts().join(u'|').toStdString();
    }

    // Posts a client through TableClient and returns its record number.
    quint32 addClient(const QString& id, const QString& surname, const QString& name = {},
                      bool deleted = false) {
        auto& t = dm.TableClient;
        t.append();
        t.setText(QStringLiteral("ID"), id);
        t.setText(QStringLiteral("SURNAME"), surname);
        t.setText(QStringLiteral("NAME"), name);
        if (deleted)
            t.deleteRecord();
        t.post();
        return t.recNo();
    }

    void setCounter(quint32 recno, double value) {
        auto& t = dm.TableSystem;
        t.goTo(recno);
        t.edit();
        t.setNumber(QStringLiteral("ID"), value);
        t.post();
    }
    double counter(quint32 recno) {
        dm.TableSystem.goTo(recno);
        return dm.TableSystem.number(QStringLiteral("ID"));
    }

    zentora::TDM dm{settings, prompter};
};
