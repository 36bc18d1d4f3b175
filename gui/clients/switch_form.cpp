/*
 * Builds the move-test window's widgets inside a host widget and keeps pointers to them in the
 * SwitchForm's fields, so the window code can connect and fill them afterwards. The top row holds
 * the word-wrapped instructions beside a column of buttons. Below it come two panels built the
 * same way, index 0 above 1. Each panel has a surname search field, a hidden red "Not Found" note,
 * and a client grid beside its test grid. Object names end in 1 or 2, so each control of one panel
 * can be told from its twin in the other.
 */
#include "gui/clients/switch_form.h"

#include "core/clients/data_entry_rules.h"
#include "gui/data/data_grid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

QString Instructions() {
    return QStringLiteral("To move a test:\n"
                          "-  In the upper Employee list, select the incorrect employee name.  "
                          "In the upper Test list,  select the test to move.\n"
                          "-  In the lower Employee list,  select the correct employee name to "
                          "receive the test.\n"
                          "-  Then click on the \"Move Test\" button.\n"
                          "To delete:\n"
                          "-  Click on upper Employee and delete");
}

} // namespace

// The fields stay null until this runs. Every widget is parented to host or to a panel, so Qt
// deletes them together with the host.
void SwitchForm::build(QWidget* host) {
    auto* outer = new QVBoxLayout(host);
    auto* top = new QHBoxLayout;
    instructions = new QLabel(Instructions(), host);
    instructions->setObjectName(QStringLiteral("LblInstructions"));
    instructions->setWordWrap(true);
    top->addWidget(instructions, 1);
    auto* buttons = new QVBoxLayout;
    move = new QPushButton(QStringLiteral("Move Test"), host);
    move->setObjectName(QStringLiteral("BtnMove"));
    del = new QPushButton(QStringLiteral("Del / Undel "), host);
    del->setObjectName(QStringLiteral("BtnDel"));
    exit = new QPushButton(QStringLiteral("E&xit  "), host);
    exit->setObjectName(QStringLiteral("BtnExit"));
    for (QPushButton* b : {move, del, exit})
        buttons->addWidget(b);
    buttons->addStretch();
    top->addLayout(buttons);
    outer->addLayout(top);

    // The suffixes give names such as EdtFind1 for the upper search field and EdtFind2 for the
    // lower one.
    const char* suffix[] = {"1", "2"};
    for (std::size_t i = 0; i < 2; ++i) {
        auto* pair = new QWidget(host);
        pair->setObjectName(QStringLiteral("PanelPair") + QLatin1String(suffix[i]));
        auto* grid = new QGridLayout(pair);
        grid->setContentsMargins(4, 4, 4, 4);
        auto* label = new QLabel(QStringLiteral("Find Surname"), pair);
        find[i] = new QLineEdit(pair);
        find[i]->setObjectName(QStringLiteral("EdtFind") + QLatin1String(suffix[i]));
        // Typed text is cut to the length the surname search accepts.
        find[i]->setMaxLength(kSearchFieldLength);
        label->setBuddy(find[i]);
        notFound[i] = new QLabel(QStringLiteral("Not Found"), pair);
        notFound[i]->setObjectName(QStringLiteral("LblNotFound") + QLatin1String(suffix[i]));
        notFound[i]->setStyleSheet(QStringLiteral("color: red;"));
        notFound[i]->hide();
        {
            // Showing the note moves nothing else.
            QSizePolicy policy = notFound[i]->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            notFound[i]->setSizePolicy(policy);
        }
        auto* search = new QHBoxLayout;
        search->addWidget(label);
        search->addWidget(find[i]);
        search->addWidget(notFound[i]);
        search->addStretch();
        grid->addLayout(search, 0, 0, 1, 2);
        clients[i] = new DataGrid(pair);
        clients[i]->setObjectName(QStringLiteral("DBGridClient") + QLatin1String(suffix[i]));
        clients[i]->setAccessibleName(i == 0 ? QStringLiteral("Incorrect employee")
                                             : QStringLiteral("Correct employee"));
        tests[i] = new DataGrid(pair);
        tests[i]->setObjectName(QStringLiteral("DBGridTest") + QLatin1String(suffix[i]));
        tests[i]->setAccessibleName(i == 0 ? QStringLiteral("Tests of the incorrect employee")
                                           : QStringLiteral("Tests of the correct employee"));
        grid->addWidget(clients[i], 1, 0);
        grid->addWidget(tests[i], 1, 1);
        // The client grid takes 3 of every 5 parts of spare width and the test grid 2: an extra
        // 100 px gives 60 and 40.
        grid->setColumnStretch(0, 3);
        grid->setColumnStretch(1, 2);
        pairs[i] = pair;
        // Stretch 1 on each panel splits the spare height evenly between the two pairs. The top
        // row keeps its natural height.
        outer->addWidget(pair, 1);
    }
}

} // namespace zentora::gui
