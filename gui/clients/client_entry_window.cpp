#include "gui/clients/client_entry_window.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/clients/client_codes.h"
#include "core/clients/client_rules.h"
#include "core/clients/practice_link.h"
#include "core/data/data_module.h"
#include "core/data/named_colours.h"
#include "core/data/table_model.h"
#include "core/richtext/spell_checker.h"
#include "core/richtext/spelling_highlighter.h"
#include "gui/data/date_field.h"
#include "gui/data/lookup_combo.h"
#include "gui/richtext/spell_check_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTableView>
#include <QTextCursor>
#include <QVBoxLayout>

#include <functional>

namespace zentora::gui {

namespace {

// One spell checker for every client window of the run: opening a dictionary takes a while.
SpellChecker& ClientSpellChecker(const Settings& s) {
    static SpellChecker checker;
    static bool opened = false;
    if (!opened) {
        opened = true;
        checker.open(QString(), SpellChecker::learningFilePath(s.DataFolder));
    }
    return checker;
}

// Keeps a line edit's text in a case form while the user types, the cursor where it was.
void KeepCase(QLineEdit* edit, std::function<QString(const QString&)> form) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, form](const QString& text) {
        const QString wanted = form(text);
        if (wanted == text)
            return;
        const int at = edit->cursorPosition();
        edit->setText(wanted);
        edit->setCursorPosition(at);
    });
}

QString Upper(const QString& text) {
    return text.toUpper();
}

void SetPanelColour(QWidget* panel, const QColor& colour) {
    if (!colour.isValid())
        return;
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, colour);
    panel->setPalette(pal);
}

void SelectCode(QComboBox* combo, const QString& code) {
    combo->setCurrentIndex(code.isEmpty() ? -1 : combo->findData(code));
}

void FillCodeCombo(QComboBox* combo, const QStringList& items) {
    for (const auto& item : items) {
        const CodeListEntry entry = SplitCodeListItem(item);
        combo->addItem(entry.caption, entry.code);
    }
}

} // namespace

namespace {

TDM& RunningDataModule() {
    if (!DM)
        qFatal("The client window needs the data module");
    return *DM;
}

} // namespace

TFrmClAdd::TFrmClAdd(QWidget* parent)
    : TFrmClAdd(RunningDataModule(), appSettings(), appPrompter(), parent) {}

TFrmClAdd::TFrmClAdd(TDM& dm, Settings& settings, Prompter& prompter, QWidget* parent)
    : QDialog(parent), dm_(dm), settings_(settings), prompter_(prompter),
      mode_(ClientEntryModeFrom(settings.EntryMode.trimmed())) {
    setObjectName(QStringLiteral("FrmClAdd"));
    setWindowTitle(QStringLiteral(" - Client Data Entry "));
    setModal(true);
    // No close box: the window closes through Save or Cancel only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    buildControls();
    FormCreate();
}

TFrmClAdd::~TFrmClAdd() = default;

int TFrmClAdd::exec() {
    if (!ready_)
        return QDialog::Rejected;
    return QDialog::exec();
}

// --- building

void TFrmClAdd::buildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopPanel());
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(buildMainPanel(), 1);
    middle->addWidget(buildSidePanel());
    layout->addLayout(middle, 1);
    layout->addWidget(buildButtonPanel());
}

QWidget* TFrmClAdd::buildTopPanel() {
    topPanel_ = new QFrame(this);
    topPanel_->setObjectName(QStringLiteral("PanelTop"));
    auto* row = new QHBoxLayout(topPanel_);
    row->addWidget(new QLabel(QStringLiteral("ID"), topPanel_));
    idText_ = new QLabel(topPanel_);
    idText_->setObjectName(QStringLiteral("LabelId"));
    idText_->setMinimumWidth(90);
    QFont bold = idText_->font();
    bold.setBold(true);
    idText_->setFont(bold);
    row->addWidget(idText_);
    id_ = new QLineEdit(topPanel_);
    id_->setObjectName(QStringLiteral("DBEditId"));
    id_->setMaxLength(ClientFieldLength(fields::client::ID));
    id_->setMaximumWidth(110);
    KeepCase(id_, Upper);
    texts_.push_back({fields::client::ID, id_});
    row->addWidget(id_);
    row->addStretch(1);
    return topPanel_;
}

QWidget* TFrmClAdd::buildMainPanel() {
    fieldPanel_ = new QWidget(this);
    fieldPanel_->setObjectName(QStringLiteral("PanelMain"));
    auto* grid = new QGridLayout(fieldPanel_);
    int row = 0;

    auto lineEdit = [this](const char* name, const QString& field) {
        auto* edit = new QLineEdit(fieldPanel_);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(ClientFieldLength(field));
        texts_.push_back({field, edit});
        return edit;
    };
    auto label = [this](const char* text) {
        return new QLabel(QString::fromLatin1(text), fieldPanel_);
    };
    auto dateField = [this](const char* name, const QString& field, const char* caption) {
        auto* date = new DateField(fieldPanel_);
        date->setObjectName(QString::fromLatin1(name));
        date->setDisplayFormat(settings_.ShortDateFormat.isEmpty()
                                   ? DateFormatFor(settings_.DateFormat).shortFormat
                                   : settings_.ShortDateFormat);
        dates_.push_back({field, date, QString::fromLatin1(caption)});
        return date;
    };

    surname_ = lineEdit("DBSurname", fields::client::SURNAME);
    KeepCase(surname_, Upper);
    name_ = lineEdit("wwDBEditName", fields::client::NAME);
    const bool upperNam = settings_.UpperNam;
    KeepCase(name_, [upperNam](const QString& t) { return GivenNameCase(t, upperNam); });
    title_ = lineEdit("wwDBEdit1", fields::client::TITLE);
    KeepCase(title_, UpperFirstLetter);
    title_->setMaximumWidth(60);
    grid->addWidget(label("Surname *"), row, 0);
    grid->addWidget(surname_, row, 1);
    grid->addWidget(label("Name *"), row, 2);
    grid->addWidget(name_, row, 3);
    grid->addWidget(label("Title"), row, 4);
    grid->addWidget(title_, row, 5);
    ++row;

    sex_ = new QComboBox(fieldPanel_);
    sex_->setObjectName(QStringLiteral("DBComboBoxSex"));
    sex_->addItem(QStringLiteral("MALE"), QStringLiteral("M"));
    sex_->addItem(QStringLiteral("FEMALE"), QStringLiteral("F"));
    dob_ = dateField("DBEditDOB", fields::client::DOB, "Date of birth");
    grid->addWidget(label("Sex *"), row, 0);
    grid->addWidget(sex_, row, 1);
    grid->addWidget(label("Date of birth *"), row, 2);
    grid->addWidget(dob_, row, 3);
    ++row;
    grid->addWidget(label("Entered"), row, 0);
    grid->addWidget(dateField("DBEditEntered", fields::client::ENTERED, "Entered"), row, 1);
    grid->addWidget(label("Updated"), row, 2);
    grid->addWidget(dateField("DBEditUpdated", fields::client::UPDATED, "Updated"), row, 3);
    ++row;

    // Address block, with the existing clients beside it in add mode.
    auto* address = new QGridLayout;
    int a = 0;
    address->addWidget(label("Street 1"), a, 0);
    address->addWidget(lineEdit("DBEditStreet", fields::client::STREET), a++, 1, 1, 3);
    address->addWidget(label("Street 2"), a, 0);
    address->addWidget(lineEdit("DBEditStreet2", fields::client::STREET2), a++, 1, 1, 3);
    auto* city = lineEdit("DBEditCity", fields::client::CITY);
    KeepCase(city, Upper);
    address->addWidget(label("Suburb"), a, 0);
    address->addWidget(city, a++, 1, 1, 3);
    state_ = new QComboBox(fieldPanel_);
    state_->setObjectName(QStringLiteral("DBComboBoxState"));
    state_->setEditable(true);
    state_->setInsertPolicy(QComboBox::NoInsert);
    state_->addItems({QStringLiteral("   "), QStringLiteral("ACT"), QStringLiteral("NSW"),
                      QStringLiteral("NT"), QStringLiteral("QLD"), QStringLiteral("SA"),
                      QStringLiteral("TAS"), QStringLiteral("VIC"), QStringLiteral("WA"),
                      QStringLiteral("-NZ")});
    state_->lineEdit()->setMaxLength(ClientFieldLength(fields::client::STATE));
    KeepCase(state_->lineEdit(), Upper);
    zip_ = lineEdit("DBEditZip", fields::client::ZIP);
    address->addWidget(label("State *"), a, 0);
    address->addWidget(state_, a, 1);
    address->addWidget(label("Postcode"), a, 2);
    address->addWidget(zip_, a++, 3);

    findGrid_ = new QTableView(fieldPanel_);
    findGrid_->setObjectName(QStringLiteral("DBGridFind"));
    findModel_ = new TableModel(
        dm_.TableFind,
        {TableColumn{fields::client::SURNAME, QStringLiteral("Existing Clients  Surname")},
         TableColumn{fields::client::NAME, QStringLiteral("Name")},
         TableColumn{fields::client::TITLE, QStringLiteral("Title")}},
        this);
    findGrid_->setModel(findModel_);
    findGrid_->setFocusPolicy(Qt::NoFocus);
    findGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    findGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    findGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    findGrid_->verticalHeader()->hide();
    findGrid_->verticalHeader()->setDefaultSectionSize(findGrid_->fontMetrics().height() + 4);
    findGrid_->horizontalHeader()->setStretchLastSection(true);
    findGrid_->setColumnWidth(0, 170);
    findGrid_->setColumnWidth(1, 120);
    findGrid_->setMinimumWidth(340);
    auto* addressRow = new QHBoxLayout;
    addressRow->addLayout(address, 1);
    addressRow->addWidget(findGrid_);
    grid->addLayout(addressRow, row++, 0, 1, 6);

    grid->addWidget(label("Tel Home"), row, 0);
    grid->addWidget(lineEdit("DBEditTelH", fields::client::TELH), row, 1);
    grid->addWidget(label("Tel Work"), row, 2);
    grid->addWidget(lineEdit("DBEditTelW", fields::client::TELW), row, 3);
    grid->addWidget(label("Mobile"), row, 4);
    grid->addWidget(lineEdit("DBEditMob", fields::client::MOB), row++, 5);
    grid->addWidget(label("Email"), row, 0);
    grid->addWidget(lineEdit("DBEditEmail", fields::client::EMAIL), row++, 1, 1, 5);

    refType_ = new QComboBox(fieldPanel_);
    refType_->setObjectName(QStringLiteral("DBComboRefType"));
    refType_->setEditable(true);
    refType_->setInsertPolicy(QComboBox::NoInsert);
    refType_->addItems({QStringLiteral("Medicare"), QStringLiteral("DVA"),
                        QStringLiteral("Centrelink"), QStringLiteral("Client No"),
                        QStringLiteral("Workcover"), QStringLiteral("Insurance")});
    refType_->lineEdit()->setMaxLength(ClientFieldLength(fields::client::REFTYPE));
    grid->addWidget(label("Reference"), row, 0);
    grid->addWidget(refType_, row, 1);
    grid->addWidget(label("Reference No"), row, 2);
    grid->addWidget(lineEdit("DBEditRefNo", fields::client::REFNO), row++, 3);
    grid->addWidget(label("Refered by"), row, 0);
    grid->addWidget(lineEdit("DBEditRefBy", fields::client::REF_BY), row, 1);
    grid->addWidget(label("Occupation"), row, 2);
    grid->addWidget(lineEdit("DBEditOccupation", fields::client::OCCUPATION), row++, 3, 1, 3);

    auto* history = new QGroupBox(QStringLiteral("History"), fieldPanel_);
    auto* boxes = new QGridLayout(history);
    namespace f = fields::client;
    const struct {
        const char* name;
        const QString& field;
        const char* caption;
        bool question;
    } answers[] = {
        {"DBCheckBoxExplosives", f::EXPLOSIVES, "Exposure to gun fire", false},
        {"DBCheckBoxTrouble", f::TROUBLE, "History of hearing trouble", false},
        {"DBCheckBoxReferred", f::REFERRED, "Refered medically", false},
        {"DBCheckBoxHobbies", f::HOBBIES, "Noisy Hobbies", false},
        {"DBCheckBoxPowerTools", f::POWERTOOLS, "Use power tools", false},
        {"DBCheckBoxAntibiotic", f::ANTIBIOTIC, "Exposure to childhood antibiotics", false},
        {"DBCheckBoxOther1", f::OTHER1, "", true},
        {"DBCheckBoxOther2", f::OTHER2, "", true},
        {"DBCheckBoxOther3", f::OTHER3, "", true},
    };
    int n = 0;
    for (const auto& answer : answers) {
        auto* box = new QCheckBox(QString::fromLatin1(answer.caption), history);
        box->setObjectName(QString::fromLatin1(answer.name));
        checks_.push_back({answer.field, box});
        if (answer.question)
            questions_.push_back(box);
        boxes->addWidget(box, n / 3, n % 3);
        ++n;
    }
    grid->addWidget(history, row++, 0, 1, 6);

    comment_ = new QPlainTextEdit(fieldPanel_);
    comment_->setObjectName(QStringLiteral("DBMemoComment"));
    comment_->setTabChangesFocus(true);
    comment_->setMaximumHeight(comment_->fontMetrics().height() * 3 + 12);
    connect(comment_, &QPlainTextEdit::textChanged, this, [this] {
        // One line of at most the field's width.
        const QString text = comment_->toPlainText();
        QString fitted = text;
        fitted.replace(u'\n', u' ');
        fitted = fitted.left(ClientFieldLength(fields::client::COMMENT));
        if (fitted == text)
            return;
        const int at = comment_->textCursor().position();
        const QSignalBlocker block(comment_);
        comment_->setPlainText(fitted);
        QTextCursor c = comment_->textCursor();
        c.setPosition(std::min(at, static_cast<int>(fitted.size())));
        comment_->setTextCursor(c);
    });
    spellCheck_ = new QPushButton(QStringLiteral("Spell check"), fieldPanel_);
    spellCheck_->setObjectName(QStringLiteral("BtnSpell"));
    spellCheck_->setAutoDefault(false);
    connect(spellCheck_, &QPushButton::clicked, this, &TFrmClAdd::SpellCheckClick);
    grid->addWidget(label("Comments"), row, 0, Qt::AlignTop);
    grid->addWidget(comment_, row, 1, 1, 4);
    grid->addWidget(spellCheck_, row++, 5, Qt::AlignTop);
    grid->setRowStretch(row, 1);

    connect(surname_, &QLineEdit::textEdited, this, &TFrmClAdd::DBSurnameChange);
    connect(name_, &QLineEdit::editingFinished, this, &TFrmClAdd::wwDBEditNameExit);
    connect(title_, &QLineEdit::editingFinished, this, &TFrmClAdd::wwDBEdit1Exit);
    connect(zip_, &QLineEdit::textEdited, this, &TFrmClAdd::DBEditZipChange);
    return fieldPanel_;
}

QWidget* TFrmClAdd::buildSidePanel() {
    sidePanel_ = new QFrame(this);
    sidePanel_->setObjectName(QStringLiteral("PanelSide"));
    auto* grid = new QGridLayout(sidePanel_);
    int row = 0;
    status_ = new QComboBox(sidePanel_);
    status_->setObjectName(QStringLiteral("DBComboBoxStatus"));
    type_ = new QComboBox(sidePanel_);
    type_->setObjectName(QStringLiteral("DBComboBoxType"));
    grid->addWidget(new QLabel(QStringLiteral("Client Status *"), sidePanel_), row++, 0);
    grid->addWidget(status_, row++, 0);
    grid->addWidget(new QLabel(QStringLiteral("Client type"), sidePanel_), row++, 0);
    grid->addWidget(type_, row++, 0);

    group_ = new LookupCombo(dm_.TableGroup,
                             {TableColumn{fields::client::GROUP, QStringLiteral("Group")},
                              TableColumn{fields::client::COMMENT, QStringLiteral("Description")}},
                             sidePanel_);
    group_->setObjectName(QStringLiteral("LookupGroup"));
    group_->setMaxLength(ClientFieldLength(fields::client::GROUP));
    grid->addWidget(new QLabel(QStringLiteral("Group"), sidePanel_), row++, 0);
    grid->addWidget(group_, row++, 0);
    site_ = new LookupCombo(dm_.TableSite,
                            {TableColumn{fields::client::SITE, QStringLiteral("Site name")},
                             TableColumn{fields::client::SITE_ID, QStringLiteral("Site ID")}},
                            sidePanel_);
    site_->setObjectName(QStringLiteral("DBLookupComboSite"));
    site_->setMaxLength(ClientFieldLength(fields::client::SITE));
    grid->addWidget(new QLabel(QStringLiteral("Site"), sidePanel_), row++, 0);
    grid->addWidget(site_, row++, 0);

    auto* recall = new QGroupBox(QStringLiteral("Recall"), sidePanel_);
    recall->setObjectName(QStringLiteral("PanelRecall"));
    auto* recallGrid = new QGridLayout(recall);
    auto* recallYes = new QCheckBox(QStringLiteral("Recall"), recall);
    recallYes->setObjectName(QStringLiteral("DBCheckBoxRecall"));
    checks_.push_back({fields::client::RECALL_YES, recallYes});
    auto* recallDate = new DateField(recall);
    recallDate->setObjectName(QStringLiteral("DBEditRecallDate"));
    recallDate->setDisplayFormat(settings_.ShortDateFormat.isEmpty()
                                     ? DateFormatFor(settings_.DateFormat).shortFormat
                                     : settings_.ShortDateFormat);
    dates_.push_back({fields::client::RECAL_DATE, recallDate, QStringLiteral("Recall Date")});
    recallWhy_ = new LookupCombo(
        dm_.TableRecall, {TableColumn{fields::client::REASON, QStringLiteral("Recall reason")}},
        recall);
    recallWhy_->setObjectName(QStringLiteral("wwDBLookupCombo2"));
    recallWhy_->setMaxLength(ClientFieldLength(fields::client::RECALL_WHY));
    recallWhy_->setPickOnly(true);
    connect(recallWhy_, &LookupCombo::aboutToShowList, this, &TFrmClAdd::RecallReasonDropDown);
    recallGrid->addWidget(recallYes, 0, 0, 1, 2);
    recallGrid->addWidget(new QLabel(QStringLiteral("Recall Date"), recall), 1, 0);
    recallGrid->addWidget(recallDate, 1, 1);
    recallGrid->addWidget(new QLabel(QStringLiteral("Recall Reason"), recall), 2, 0, 1, 2);
    recallGrid->addWidget(recallWhy_, 3, 0, 1, 2);
    grid->addWidget(recall, row++, 0);
    grid->setRowStretch(row, 1);
    sidePanel_->setMinimumWidth(220);
    return sidePanel_;
}

QWidget* TFrmClAdd::buildButtonPanel() {
    buttonPanel_ = new QFrame(this);
    buttonPanel_->setObjectName(QStringLiteral("PanelButtons"));
    auto* row = new QHBoxLayout(buttonPanel_);
    row->addWidget(new QLabel(QStringLiteral("* = compulsory fields"), buttonPanel_));
    row->addStretch(1);
    save_ = new QPushButton(QStringLiteral("Save"), buttonPanel_);
    save_->setObjectName(QStringLiteral("BtnSave"));
    save_->setAutoDefault(false);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), buttonPanel_);
    cancel_->setObjectName(QStringLiteral("BtnCancel"));
    cancel_->setAutoDefault(false);
    row->addWidget(save_);
    row->addWidget(cancel_);
    connect(save_, &QPushButton::clicked, this, &TFrmClAdd::BtnSaveClick);
    connect(cancel_, &QPushButton::clicked, this, &TFrmClAdd::BtnCancelClick);
    return buttonPanel_;
}

void TFrmClAdd::setCompulsory(QWidget* widget) {
    widget->setProperty("compulsory", true);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Base, colours::Compulsory);
    pal.setColor(QPalette::Button, colours::Compulsory);
    widget->setPalette(pal);
    if (auto* date = qobject_cast<DateField*>(widget))
        date->lineEdit()->setPalette(pal);
}

void TFrmClAdd::colourPanels() {
    SetPanelColour(fieldPanel_, settings_.SchemeWindowColour);
    for (QWidget* panel : {topPanel_, sidePanel_, buttonPanel_})
        SetPanelColour(panel, settings_.SchemeFormColour);
}

// --- opening

void TFrmClAdd::FormCreate() {
    colourPanels();
    id_->setVisible(settings_.DebugMode);
    for (QWidget* w : std::initializer_list<QWidget*>{surname_, name_, sex_, dob_, state_, status_})
        setCompulsory(w);

    if (settings_.Spelling) {
        highlighter_ =
            new SpellingHighlighter(comment_->document(), &ClientSpellChecker(settings_));
        highlighter_->setChecking(true);
    }

    FillCodeCombo(status_, ClientStatusItems(settings_));
    FillCodeCombo(type_, ClientTypeItems(settings_));
    for (std::size_t i = 0; i < questions_.size(); ++i) {
        const QString caption = settings_.Questions[i].trimmed();
        questions_[i]->setText(caption);
        questions_[i]->setVisible(!caption.isEmpty());
    }
    findGrid_->setVisible(mode_ == ClientEntryMode::Add);
    dm_.TableRecall.setScope(QStringLiteral("Y"), QStringLiteral("Y"));

    switch (mode_) {
    case ClientEntryMode::Add:
        setWindowTitle(QStringLiteral("Add an Employee"));
        record_ = NewClientRecord(settings_, today());
        dm_.TableFind.setActiveTag(tags::client::NAME);
        dm_.TableFind.first();
        ready_ = true;
        break;
    case ClientEntryMode::Change:
        setWindowTitle(QStringLiteral("Change a Client"));
        ready_ = takeClient();
        if (ready_) {
            remembered_ = {record_.text(fields::client::SURNAME),
                           record_.text(fields::client::NAME)};
            record_.setDate(fields::client::UPDATED, today());
        }
        break;
    case ClientEntryMode::View:
        setWindowTitle(QStringLiteral("View a Client"));
        ready_ = takeClient();
        fieldPanel_->setEnabled(false);
        sidePanel_->setEnabled(false);
        id_->setReadOnly(true);
        save_->hide();
        cancel_->setText(QStringLiteral("Exit"));
        break;
    }
    if (ready_)
        fillControls(record_);
    else
        dm_.TableRecall.clearScope();
}

bool TFrmClAdd::takeClient() {
    DataTable& clients = dm_.TableClient;
    if (!clients.isOpen() || clients.eof() || clients.bof() || clients.recNo() == 0) {
        prompter_.beep();
        prompter_.inform(QStringLiteral("No Employee selected"));
        return false;
    }
    try {
        if (mode_ == ClientEntryMode::Change && !clients.lockRecord()) {
            prompter_.beep();
            prompter_.inform(LockedByAnotherUserMessage());
            return false;
        }
        clients.goTo(clients.recNo()); // what is on disk now
        record_ = ClientRecord::fromRow(clients);
    } catch (const DataError& e) {
        prompter_.error(e.message());
        return false;
    }
    return true;
}

void TFrmClAdd::fillControls(const ClientRecord& r) {
    idText_->setText(r.text(fields::client::ID));
    for (const auto& b : texts_)
        b.edit->setText(r.text(b.field));
    SelectCode(sex_, r.text(fields::client::SEX).toUpper());
    SelectCode(status_, r.text(fields::client::STATUS));
    SelectCode(type_, r.text(fields::client::TYPE));
    state_->setEditText(r.text(fields::client::STATE));
    refType_->setEditText(r.text(fields::client::REFTYPE));
    group_->setValue(r.text(fields::client::GROUP));
    site_->setValue(r.text(fields::client::SITE));
    recallWhy_->setValue(r.text(fields::client::RECALL_WHY));
    for (const auto& b : dates_)
        b.date->setDate(r.date(b.field));
    for (const auto& b : checks_)
        b.box->setChecked(r.text(b.field) == QLatin1String("Y"));
    comment_->setPlainText(r.text(fields::client::COMMENT));
}

ClientRecord TFrmClAdd::gatheredRecord() const {
    ClientRecord r = record_;
    for (const auto& b : texts_)
        r.setText(b.field, b.edit->text());
    if (sex_->currentIndex() >= 0)
        r.setText(fields::client::SEX, sex_->currentData().toString());
    if (status_->currentIndex() >= 0)
        r.setText(fields::client::STATUS, status_->currentData().toString());
    if (type_->currentIndex() >= 0)
        r.setText(fields::client::TYPE, type_->currentData().toString());
    r.setText(fields::client::STATE, state_->currentText());
    r.setText(fields::client::REFTYPE, refType_->currentText());
    r.setText(fields::client::GROUP, group_->value());
    r.setText(fields::client::SITE, site_->value());
    r.setText(fields::client::RECALL_WHY, recallWhy_->value());
    for (const auto& b : dates_)
        r.setDate(b.field, b.date->date());
    for (const auto& b : checks_) {
        // A field holding neither answer stays as it is until the box is used.
        if (b.box->isChecked() != (record_.text(b.field) == QLatin1String("Y")))
            r.setText(b.field, b.box->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
    }
    r.setText(fields::client::COMMENT, comment_->toPlainText());
    return r;
}

void TFrmClAdd::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!placed_) {
        placed_ = true;
        move(settings_.CallerLeft, settings_.CallerTop);
        surname_->setFocus();
    }
    live_ = ready_;
}

// --- live handlers

void TFrmClAdd::DBSurnameChange(const QString& text) {
    if (!live_ || !FollowTypedSurname(dm_.TableFind, text) || !findGrid_->isVisible())
        return;
    // The list starts at the nearest name.
    if (findModel_->rowCount() == 0 && findModel_->canFetchMore({}))
        findModel_->fetchMore({});
    if (findModel_->rowCount() > 0)
        findGrid_->selectRow(0);
    findGrid_->scrollToTop();
}

void TFrmClAdd::wwDBEditNameExit() {
    if (!live_ || mode_ != ClientEntryMode::Add)
        return;
    live_ = false;
    const GivenNameOutcome outcome =
        ReviewGivenName(surname_->text(), name_->text(), dm_.TableFind, prompter_);
    if (outcome == GivenNameOutcome::Abandon) {
        goToExistingClient();
        closeWindow(QDialog::Rejected);
        return;
    }
    findGrid_->hide();
    live_ = true;
}

void TFrmClAdd::wwDBEdit1Exit() {
    if (!live_)
        return;
    findGrid_->hide();
    const QString sex = SexForTitle(title_->text());
    if (!sex.isEmpty())
        SelectCode(sex_, sex);
}

void TFrmClAdd::DBEditZipChange(const QString& text) {
    if (!live_)
        return;
    const QString state = StateForPostcode(text);
    if (!state.isEmpty())
        state_->setEditText(state);
}

void TFrmClAdd::RecallReasonDropDown() {
    dm_.TableRecall.setScope(QStringLiteral("Y"), QStringLiteral("Y"));
    dm_.TableRecall.first();
}

void TFrmClAdd::SpellCheckClick() {
    SpellCheckDialog dialog(comment_->document(), &ClientSpellChecker(settings_), prompter_, this);
    connect(&dialog, &SpellCheckDialog::wordSelected, this,
            [this](const QTextCursor& cursor) { comment_->setTextCursor(cursor); });
    if (dialog.start())
        dialog.exec();
}

// --- Save and Cancel

QWidget* TFrmClAdd::focusTarget(ClientFocus focus) const {
    switch (focus) {
    case ClientFocus::Surname:
        return surname_;
    case ClientFocus::Sex:
        return sex_;
    case ClientFocus::DateOfBirth:
        return dob_;
    case ClientFocus::Status:
        return status_;
    case ClientFocus::Type:
        return type_;
    case ClientFocus::None:
        break;
    }
    return nullptr;
}

void TFrmClAdd::BtnSaveClick() {
    if (!ready_ || closing_ || mode_ == ClientEntryMode::View)
        return;
    live_ = false;
    const auto resume = qScopeGuard([this] { live_ = !closing_; });

    for (const auto& b : dates_) {
        if (!b.date->hasValidText()) {
            prompter_.beep();
            prompter_.error(QStringLiteral("%1 is not a valid date").arg(b.caption));
            b.date->setFocus();
            return;
        }
    }
    ClientRecord record = gatheredRecord();
    const SaveReview review =
        ReviewClientSave(mode_, record, remembered_, settings_, dm_.TableFind, prompter_);
    switch (review.outcome) {
    case SaveReview::Outcome::BackToField:
        if (QWidget* w = focusTarget(review.focus))
            w->setFocus();
        return;
    case SaveReview::Outcome::Abandon:
        closeWindow(QDialog::Rejected);
        return;
    case SaveReview::Outcome::ShowExisting:
        goToExistingClient();
        closeWindow(QDialog::Rejected);
        return;
    case SaveReview::Outcome::Save:
        break;
    }
    if (review.restoreNames) {
        record.setText(fields::client::SURNAME, remembered_.surname);
        record.setText(fields::client::NAME, remembered_.givenName);
        surname_->setText(remembered_.surname);
        name_->setText(remembered_.givenName);
    }
    try {
        const StoredClient stored = StoreClient(dm_, mode_, record);
        idText_->setText(stored.id);
    } catch (const DataError& e) {
        prompter_.beep();
        prompter_.error(e.message());
        return;
    }
    record_ = record;
    if (settings_.MDLink)
        WritePracticeLink(record, settings_, mode_ == ClientEntryMode::Add, prompter_);
    closeWindow(QDialog::Accepted);
}

void TFrmClAdd::BtnCancelClick() {
    if (closing_)
        return;
    if (!ConfirmClientCancel(mode_, prompter_))
        return;
    closeWindow(QDialog::Rejected);
}

void TFrmClAdd::reject() {
    if (!closing_)
        closeWindow(QDialog::Rejected);
}

void TFrmClAdd::keyPressEvent(QKeyEvent* event) {
    // Escape goes through the Cancel rules; reject() itself abandons without asking.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        BtnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmClAdd::closeEvent(QCloseEvent* event) {
    if (!closing_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TFrmClAdd::goToExistingClient() {
    if (!dm_.TableFind.eof())
        dm_.TableClient.goTo(dm_.TableFind.recNo());
}

void TFrmClAdd::closeWindow(int result) {
    closing_ = true;
    live_ = false;
    DataTable& clients = dm_.TableClient;
    try {
        if (mode_ == ClientEntryMode::Change)
            clients.unlockAll();
        dm_.TableRecall.clearScope();
        if (dm_.TableFind.hasScope())
            dm_.TableFind.clearScope();
    } catch (const DataError&) {
        // Closing must not fail over a lock or a scope.
    }
    if (clients.isOpen() && !clients.eof())
        settings_.ClientRecno = static_cast<int>(clients.recNo());
    if (!settings_.WorkstationIniPath.isEmpty())
        SaveWorkstationSettings(settings_, settings_.WorkstationIniPath);
    settings_.CallerMode.clear();
    QDialog::done(result);
}

} // namespace zentora::gui
