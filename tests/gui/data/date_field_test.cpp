// The shared date box typed into offscreen, as a typist does: a click, then the keys.
#include "gui/data/date_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace zentora::gui;

class DateFieldTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> host;
    DateField* field = nullptr;
    QLineEdit* other = nullptr;

    QLineEdit* edit() const { return field->lineEdit(); }

private slots:
    void init() {
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        field = new DateField;
        other = new QLineEdit;
        layout->addWidget(field);
        layout->addWidget(other);
        field->setDate(QDate(2026, 12, 14));
        host->show();
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        other->setFocus();
    }
    void cleanup() { host.reset(); }

    // Wherever the click leaves the caret, and whether the box had focus already, a whole date
    // typed is the date; two-digit years fall in 1950 to 2049.
    void aDateTypedFromAnyCaretPosition_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("focusedBefore");
        QTest::addColumn<QDate>("expected");
        const std::pair<const char*, QDate> typed[] = {
            {"01/03/2025", QDate(2025, 3, 1)}, {"01032025", QDate(2025, 3, 1)},
            {"01/03/25", QDate(2025, 3, 1)},   {"010325", QDate(2025, 3, 1)},
            {"1/3/25", QDate(2025, 3, 1)},     {"1-3-2025", QDate(2025, 3, 1)},
            {"31/12/49", QDate(2049, 12, 31)}, {"01/01/50", QDate(1950, 1, 1)},
        };
        for (const auto& [keys, date] : typed)
            for (int caret = 0; caret <= 10; ++caret)
                for (const bool focused : {false, true})
                    QTest::addRow("%s at %d%s", keys, caret, focused ? " focused" : "")
                        << QString::fromLatin1(keys) << caret << focused << date;
    }
    void aDateTypedFromAnyCaretPosition() {
        QFETCH(QString, keys);
        QFETCH(int, caret);
        QFETCH(bool, focusedBefore);
        QFETCH(QDate, expected);
        QSignalSpy changed(field, &DateField::dateChanged);
        if (focusedBefore)
            QTest::mouseClick(edit(), Qt::LeftButton);
        QTest::mouseClick(edit(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), edit());
        edit()->setCursorPosition(caret); // where the click landed
        QTest::keyClicks(edit(), keys);
        // Read before the box is left too (a Save by shortcut does that).
        QCOMPARE(field->date(), expected);
        QTest::keyClick(edit(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), other);
        QVERIFY(other->text().isEmpty());
        QCOMPARE(field->date(), expected);
        QCOMPARE(field->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(changed.size(), 1);
    }

    // Tab selects the date, so typing replaces it; after Backspace the keys edit the text.
    void tabSelectsAndBackspaceEdits() {
        QTest::keyClick(other, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), edit());
        QTest::keyClicks(edit(), QStringLiteral("020324"));
        QTest::keyClick(edit(), Qt::Key_Tab);
        QCOMPARE(field->date(), QDate(2024, 3, 2));

        QTest::mouseClick(edit(), Qt::LeftButton);
        edit()->end(false);
        QTest::keyClick(edit(), Qt::Key_Backspace);
        QTest::keyClick(edit(), Qt::Key_Backspace);
        QTest::keyClicks(edit(), QStringLiteral("19"));
        QTest::keyClick(edit(), Qt::Key_Tab);
        QCOMPARE(field->date(), QDate(2019, 3, 2));
    }

    // Text that is no date keeps the last date, shows as invalid and is never taken.
    void textThatIsNoDateIsNotTaken() {
        QTest::mouseClick(edit(), Qt::LeftButton);
        QTest::keyClicks(edit(), QStringLiteral("31/02/2025"));
        QVERIFY(!field->hasValidText());
        QVERIFY(!field->commitTyping());
        QCOMPARE(field->date(), QDate(2026, 12, 14));
        QTest::mouseClick(edit(), Qt::LeftButton);
        QTest::keyClicks(edit(), QStringLiteral("1"));
        QCOMPARE(edit()->text(), QStringLiteral("1")); // a full box takes the key as a new start
        edit()->clear();
        QVERIFY(field->commitTyping());
        QVERIFY(!field->date().isValid());
    }
};

QTEST_MAIN(DateFieldTest)
#include "date_field_test.moc"
