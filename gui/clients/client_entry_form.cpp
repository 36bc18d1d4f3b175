/*
 * Builds the client window's widget tree inside a host widget: a top panel for the ID, a middle
 * row holding the main field panel and the side panel, and a button panel at the bottom. Each
 * edited field is created through lineEdit or dateField, which record the field name next to the
 * widget in texts and dates; check boxes are pushed into checks directly. The side panel's lookup
 * combos are handed the data module's group, site and recall tables, so build needs that module.
 * The public widget pointers stay null until build has run.
 */
#include "gui/clients/client_entry_form.h"

#include "core/clients/client_record.h"
#include "core/data/data_module.h"
#include "core/data/schema.h"
#include "gui/data/date_field.h"
#include "gui/data/lookup_combo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

namespace cf = fields::client;

// The label has no parent here; it is owned by whichever layout's widget it is added to.
QLabel* Label(const char* text) {
    return new QLabel(QString::fromLatin1(text));
}

// Editable combos get NoInsert, so text the user types is kept in the edit but never appended to
// the item list.
QComboBox* Combo(const char* name, bool editable) {
    auto* combo = new QComboBox;
    combo->setObjectName(QString::fromLatin1(name));
    if (editable) {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
    }
    return combo;
}

// With autoDefault off, a button that gets the focus does not become the default button that Enter
// would press in a dialog.
QPushButton* Button(const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromLatin1(caption));
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The main panel gets stretch 1 and the side panel none, so extra width goes to the fields. The
// middle row gets stretch 1 in the column, so the top and button panels keep their natural
// heights.
void ClientEntryForm::build(QWidget* host, TDM& dm) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopPanel());
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(buildMainPanel(), 1);
    middle->addWidget(buildSidePanel(dm));
    layout->addLayout(middle, 1);
    layout->addWidget(buildButtonPanel());
}

// The length limit comes from the client field's length, and the binding is stored so the window
// can move values between the record and the edit by field name. texts keeps creation order.
QLineEdit* ClientEntryForm::lineEdit(const char* name, const QString& field) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(ClientFieldLength(field));
    texts.push_back({field, edit});
    return edit;
}

// The caption is stored with the binding beside the field name, since a date field has no text of
// its own to identify it.
DateField* ClientEntryForm::dateField(const char* name, const QString& field, const char* caption) {
    auto* date = new DateField;
    date->setObjectName(QString::fromLatin1(name));
    dates.push_back({field, date, QString::fromLatin1(caption)});
    return date;
}

// The bold idText label sits beside the id edit, which is bound to the ID field like any other
// text.
QWidget* ClientEntryForm::buildTopPanel() {
    topPanel = new QFrame;
    topPanel->setObjectName(QStringLiteral("PanelTop"));
    auto* row = new QHBoxLayout(topPanel);
    row->addWidget(Label("ID"));
    idText = new QLabel;
    idText->setObjectName(QStringLiteral("LabelId"));
    idText->setMinimumWidth(90);
    QFont bold = idText->font();
    bold.setBold(true);
    idText->setFont(bold);
    row->addWidget(idText);
    id = lineEdit("DBEditId", cf::ID);
    id->setMaximumWidth(110);
    row->addWidget(id);
    row->addStretch(1);
    return topPanel;
}

// row counts the rows of the six-column grid; it is used before it is incremented, so each ++row
// starts a new line of controls.
QWidget* ClientEntryForm::buildMainPanel() {
    fieldPanel = new QWidget;
    fieldPanel->setObjectName(QStringLiteral("PanelMain"));
    auto* grid = new QGridLayout(fieldPanel);
    int row = 0;

    surname = lineEdit("DBSurname", cf::SURNAME);
    name = lineEdit("wwDBEditName", cf::NAME);
    title = lineEdit("wwDBEdit1", cf::TITLE);
    title->setMaximumWidth(60);
    grid->addWidget(Label("Surname *"), row, 0);
    grid->addWidget(surname, row, 1);
    grid->addWidget(Label("Name *"), row, 2);
    grid->addWidget(name, row, 3);
    grid->addWidget(Label("Title"), row, 4);
    grid->addWidget(title, row, 5);
    ++row;

    // The item text is shown to the user while the item data ("M" or "F") is the short code stored
    // with it.
    sex = Combo("DBComboBoxSex", false);
    sex->addItem(QStringLiteral("MALE"), QStringLiteral("M"));
    sex->addItem(QStringLiteral("FEMALE"), QStringLiteral("F"));
    dob = dateField("DBEditDOB", cf::DOB, "Date of birth");
    grid->addWidget(Label("Sex *"), row, 0);
    grid->addWidget(sex, row, 1);
    grid->addWidget(Label("Date of birth *"), row, 2);
    grid->addWidget(dob, row, 3);
    ++row;
    grid->addWidget(Label("Entered"), row, 0);
    grid->addWidget(dateField("DBEditEntered", cf::ENTERED, "Entered"), row, 1);
    grid->addWidget(Label("Updated"), row, 2);
    grid->addWidget(dateField("DBEditUpdated", cf::UPDATED, "Updated"), row, 3);
    ++row;

    // Address block, with the existing clients beside it in add mode.
    auto* address = new QGridLayout;
    // Each a++ inside addWidget moves to the next address row after placing the control, giving
    // Street 1, Street 2 and Suburb rows 0 to 2; State and Postcode then share row 3.
    int a = 0;
    address->addWidget(Label("Street 1"), a, 0);
    address->addWidget(lineEdit("DBEditStreet", cf::STREET), a++, 1, 1, 3);
    address->addWidget(Label("Street 2"), a, 0);
    address->addWidget(lineEdit("DBEditStreet2", cf::STREET2), a++, 1, 1, 3);
    city = lineEdit("DBEditCity", cf::CITY);
    address->addWidget(Label("Suburb"), a, 0);
    address->addWidget(city, a++, 1, 1, 3);
    state = Combo("DBComboBoxState", true);
    state->addItems({QStringLiteral("   "), QStringLiteral("ACT"), QStringLiteral("NSW"),
                     QStringLiteral("NT"), QStringLiteral("QLD"), QStringLiteral("SA"),
                     QStringLiteral("TAS"), QStringLiteral("VIC"), QStringLiteral("WA"),
                     QStringLiteral("-NZ")});
    // An editable combo's text is capped at the state field's length just like a bound line edit.
    state->lineEdit()->setMaxLength(ClientFieldLength(cf::STATE));
    zip = lineEdit("DBEditZip", cf::ZIP);
    address->addWidget(Label("State *"), a, 0);
    address->addWidget(state, a, 1);
    address->addWidget(Label("Postcode"), a, 2);
    address->addWidget(zip, a++, 3);

    // The grid of existing clients takes no focus, so tabbing through the fields skips it, and it
    // is read-only with whole-row single selection.
    findGrid = new QTableView;
    findGrid->setObjectName(QStringLiteral("DBGridFind"));
    findGrid->setFocusPolicy(Qt::NoFocus);
    findGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    findGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    findGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    findGrid->verticalHeader()->hide();
    // Rows are the font height plus 4 pixels, and the grid is at least 40 average characters wide.
    findGrid->verticalHeader()->setDefaultSectionSize(findGrid->fontMetrics().height() + 4);
    findGrid->horizontalHeader()->setStretchLastSection(true);
    findGrid->setMinimumWidth(findGrid->fontMetrics().averageCharWidth() * 40);
    auto* addressRow = new QHBoxLayout;
    addressRow->addLayout(address, 1);
    addressRow->addWidget(findGrid, 1);
    // Address fields and the grid each get stretch 1, so they split the width evenly across all
    // six columns.
    grid->addLayout(addressRow, row++, 0, 1, 6);

    grid->addWidget(Label("Tel Home"), row, 0);
    grid->addWidget(lineEdit("DBEditTelH", cf::TELH), row, 1);
    grid->addWidget(Label("Tel Work"), row, 2);
    grid->addWidget(lineEdit("DBEditTelW", cf::TELW), row, 3);
    grid->addWidget(Label("Mobile"), row, 4);
    grid->addWidget(lineEdit("DBEditMob", cf::MOB), row++, 5);
    grid->addWidget(Label("Email"), row, 0);
    grid->addWidget(lineEdit("DBEditEmail", cf::EMAIL), row++, 1, 1, 5);

    refType = Combo("DBComboRefType", true);
    refType->addItems({QStringLiteral("Medicare"), QStringLiteral("DVA"),
                       QStringLiteral("Centrelink"), QStringLiteral("Client No"),
                       QStringLiteral("Workcover"), QStringLiteral("Insurance")});
    // The reference type is capped at the field length.
    refType->lineEdit()->setMaxLength(ClientFieldLength(cf::REFTYPE));
    grid->addWidget(Label("Reference"), row, 0);
    grid->addWidget(refType, row, 1);
    grid->addWidget(Label("Reference No"), row, 2);
    grid->addWidget(lineEdit("DBEditRefNo", cf::REFNO), row++, 3);
    grid->addWidget(Label("Refered by"), row, 0);
    grid->addWidget(lineEdit("DBEditRefBy", cf::REF_BY), row, 1);
    grid->addWidget(Label("Occupation"), row, 2);
    grid->addWidget(lineEdit("DBEditOccupation", cf::OCCUPATION), row++, 3, 1, 3);

    auto* history = new QGroupBox(QStringLiteral("History"));
    history->setObjectName(QStringLiteral("GroupHistory"));
    auto* boxes = new QGridLayout(history);
    // question marks the three uncaptioned boxes; they go into questions as well as checks, so the
    // window can reach them separately.
    const struct {
        const char* name;
        const QString& field;
        const char* caption;
        bool question;
    } answers[] = {
        {"DBCheckBoxExplosives", cf::EXPLOSIVES, "Exposure to gun fire", false},
        {"DBCheckBoxTrouble", cf::TROUBLE, "History of hearing trouble", false},
        {"DBCheckBoxReferred", cf::REFERRED, "Refered medically", false},
        {"DBCheckBoxHobbies", cf::HOBBIES, "Noisy Hobbies", false},
        {"DBCheckBoxPowerTools", cf::POWERTOOLS, "Use power tools", false},
        {"DBCheckBoxAntibiotic", cf::ANTIBIOTIC, "Exposure to childhood antibiotics", false},
        {"DBCheckBoxOther1", cf::OTHER1, "", true},
        {"DBCheckBoxOther2", cf::OTHER2, "", true},
        {"DBCheckBoxOther3", cf::OTHER3, "", true},
    };
    // n lays the nine boxes out three per row: n = 4 gives row 4 / 3 = 1, column 4 % 3 = 1, the
    // power tools box.
    int n = 0;
    for (const auto& answer : answers) {
        auto* box = new QCheckBox(QString::fromLatin1(answer.caption));
        box->setObjectName(QString::fromLatin1(answer.name));
        checks.push_back({answer.field, box});
        if (answer.question)
            questions.push_back(box);
        boxes->addWidget(box, n / 3, n % 3);
        ++n;
    }
    grid->addWidget(history, row++, 0, 1, 6);

    comment = new QPlainTextEdit;
    comment->setObjectName(QStringLiteral("DBMemoComment"));
    // Tab moves on to the next control instead of typing a tab into the comment. The minimum
    // height is two text lines plus 12 pixels.
    comment->setTabChangesFocus(true);
    comment->setMinimumHeight(comment->fontMetrics().height() * 2 + 12);
    spellCheck = Button("BtnSpell", "Spell check");
    grid->addWidget(Label("Comments"), row, 0, Qt::AlignTop);
    grid->addWidget(comment, row, 1, 1, 4);
    grid->addWidget(spellCheck, row, 5, Qt::AlignTop);
    // The comment and the list of existing clients take what the window grows by.
    grid->setRowStretch(row, 1);
    // Rows 0 to 2 hold names, sex with birth date, and entered with updated, so row 3 is the
    // address row with the grid of existing clients.
    grid->setRowStretch(3, 1);
    return fieldPanel;
}

// The side panel is one column; each row++ puts a label directly above its control.
QWidget* ClientEntryForm::buildSidePanel(TDM& dm) {
    sidePanel = new QFrame;
    sidePanel->setObjectName(QStringLiteral("PanelSide"));
    auto* grid = new QGridLayout(sidePanel);
    int row = 0;
    status = Combo("DBComboBoxStatus", false);
    type = Combo("DBComboBoxType", false);
    grid->addWidget(Label("Client Status *"), row++, 0);
    grid->addWidget(status, row++, 0);
    grid->addWidget(Label("Client type"), row++, 0);
    grid->addWidget(type, row++, 0);

    // Each lookup lists a data module table with the given columns, and its text is capped at the
    // matching client field's length.
    group = new LookupCombo(dm.TableGroup,
                            {TableColumn{fields::group::GROUP, QStringLiteral("Group")},
                             TableColumn{fields::group::COMMENT, QStringLiteral("Description")}});
    group->setObjectName(QStringLiteral("LookupGroup"));
    group->setMaxLength(ClientFieldLength(cf::GROUP));
    grid->addWidget(Label("Group"), row++, 0);
    grid->addWidget(group, row++, 0);
    site = new LookupCombo(dm.TableSite,
                           {TableColumn{fields::site::SITE, QStringLiteral("Site name")},
                            TableColumn{fields::site::SITE_ID, QStringLiteral("Site ID")}});
    site->setObjectName(QStringLiteral("DBLookupComboSite"));
    site->setMaxLength(ClientFieldLength(cf::SITE));
    grid->addWidget(Label("Site"), row++, 0);
    grid->addWidget(site, row++, 0);

    auto* recall = new QGroupBox(QStringLiteral("Recall"));
    recall->setObjectName(QStringLiteral("PanelRecall"));
    auto* recallGrid = new QGridLayout(recall);
    auto* recallYes = new QCheckBox(QStringLiteral("Recall"));
    recallYes->setObjectName(QStringLiteral("DBCheckBoxRecall"));
    // The recall box is appended after the nine history boxes, so checks ends with it.
    checks.push_back({cf::RECALL_YES, recallYes});
    recallWhy = new LookupCombo(
        dm.TableRecall, {TableColumn{fields::recall::REASON, QStringLiteral("Recall reason")}});
    recallWhy->setObjectName(QStringLiteral("wwDBLookupCombo2"));
    recallWhy->setMaxLength(ClientFieldLength(cf::RECALL_WHY));
    recallWhy->setPickOnly(true);
    recallGrid->addWidget(recallYes, 0, 0, 1, 2);
    recallGrid->addWidget(Label("Recall Date"), 1, 0);
    recallGrid->addWidget(dateField("DBEditRecallDate", cf::RECAL_DATE, "Recall Date"), 1, 1);
    recallGrid->addWidget(Label("Recall Reason"), 2, 0, 1, 2);
    recallGrid->addWidget(recallWhy, 3, 0, 1, 2);
    grid->addWidget(recall, row++, 0);
    // The empty stretch row below the recall box keeps the side controls packed at the top.
    grid->setRowStretch(row, 1);
    // The side panel is kept at least 30 average characters wide.
    sidePanel->setMinimumWidth(sidePanel->fontMetrics().averageCharWidth() * 30);
    return sidePanel;
}

// Save and Cancel are pushed to the right edge by the stretch after the compulsory-fields note.
QWidget* ClientEntryForm::buildButtonPanel() {
    buttonPanel = new QFrame;
    buttonPanel->setObjectName(QStringLiteral("PanelButtons"));
    auto* row = new QHBoxLayout(buttonPanel);
    row->addWidget(Label("* = compulsory fields"));
    row->addStretch(1);
    save = Button("BtnSave", "Save");
    cancel = Button("BtnCancel", "Cancel");
    row->addWidget(save);
    row->addWidget(cancel);
    return buttonPanel;
}

} // namespace zentora::gui
