/*
 * Test fixture that opens the data module on a data folder supplied by DataFolderFixture, together
 * with its settings and prompter, and adds records with only the fields a test names. SetUp sets
 * the D/M/Y date format before opening the tables, so every later date text is day-first.
 * addClient and addTest each append a record, fill in defaults the caller left out, write the
 * fields through fill and post the record. deleteClient finds a client through the ID tag and
 * leaves the table on the NAME tag.
 */
#pragma once

#include "core/data/data_module.h"
#include "tests/core/data/data_fixture.h"

#include <QDate>
#include <QMap>

#include <gtest/gtest.h>

// A data folder with an open data module and helpers that append clients and tests with the
// fields a case needs.
class ListFixture : public ::testing::Test, public DataFolderFixture {
protected:
    using Fields = QMap<QString, QString>;

    void SetUp() override {
        settings.DateFormat = QStringLiteral("D/M/Y");
        zentora::ApplyDateFormat(settings);
        // If opening fails, the prompter's collected messages are printed and the test stops
        // before any record is added.
        ASSERT_TRUE(dm.mOpenDbf()) << prompter.texts().join(u'|').toStdString();
    }

    // A value that parses as an ISO date is stored as a date, even in a text field. TAG and NBTEST
    // are stored as numbers and anything else as text. A field name the table lacks fails the
    // assertion, which returns from fill and skips the remaining fields.
    static void fill(zentora::DataTable& t, const Fields& fields) {
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const int i = t.fieldIndex(it.key());
            ASSERT_GE(i, 0) << it.key().toStdString();
            const QDate date = QDate::fromString(it.value(), Qt::ISODate);
            if (date.isValid())
                t.setDate(it.key(), date);
            else if (it.key() == u"TAG" || it.key() == u"NBTEST")
                t.setNumber(it.key(), it.value().toDouble());
            else
                t.setText(it.key(), it.value());
        }
    }

    // ID and SURNAME always overwrite any entry in fields; NAME defaults to "Ann" and STATUS to
    // "N" only when the caller gave none.
    void addClient(const QString& id, const QString& surname, Fields fields = {}) {
        auto& t = dm.TableClient;
        t.append();
        fields.insert(QStringLiteral("ID"), id);
        fields.insert(QStringLiteral("SURNAME"), surname);
        if (!fields.contains(QStringLiteral("NAME")))
            fields.insert(QStringLiteral("NAME"), QStringLiteral("Ann"));
        if (!fields.contains(QStringLiteral("STATUS")))
            fields.insert(QStringLiteral("STATUS"), QStringLiteral("N"));
        fill(t, fields);
        t.post();
    }

    // AIR and BONE default to 66 dashes, 22 three-character slots all left blank. The output tests
    // place a value for slot n at offset 3 × (n − 1).
    void addTest(const QString& id, const QString& date, Fields fields = {}) {
        auto& t = dm.TableTest;
        t.append();
        fields.insert(QStringLiteral("ID"), id);
        fields.insert(QStringLiteral("DATETEST"), date);
        if (!fields.contains(QStringLiteral("AIR")))
            fields.insert(QStringLiteral("AIR"), QString(66, u'-'));
        if (!fields.contains(QStringLiteral("BONE")))
            fields.insert(QStringLiteral("BONE"), QString(66, u'-'));
        fill(t, fields);
        t.post();
    }

    void deleteClient(const QString& id) {
        auto& t = dm.TableClient;
        // The seek looks the ID up through the ID tag; switching to the NAME tag afterwards leaves
        // the table in name order for whatever runs next.
        t.setActiveTag(QStringLiteral("ID"));
        ASSERT_TRUE(t.seek(id));
        t.deleteRecord();
        t.setActiveTag(QStringLiteral("NAME"));
    }

    // The module is built after the base classes, so the settings and prompter it takes from
    // DataFolderFixture already exist.
    zentora::TDM dm{settings, prompter};
};
