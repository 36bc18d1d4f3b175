/*
 * Lists the audiometer table in a grid with Set Default, Add, Edit and Del / Undel buttons, and
 * swaps the grid for an edit form while a row is added or changed. A mode of Browsing, Adding or
 * Changing guards the list buttons. openEditPanel() disables all four and shows the form;
 * closeEditPanel() enables them again, refreshes the model and reselects the table's current
 * record. The model is built on the shared table, and moving the grid's selection moves that
 * table's record only while browsing. The default audiometer exists only as text in three labels.
 */
#include "gui/transfer/audiometer_list_panel.h"

#include "core/app/clock.h"
#include "core/app/settings.h"
#include "core/clients/browse_rules.h"
#include "core/data/data_module.h"
#include "core/data/table_model.h"
#include "core/data/tag_pictures.h"
#include "gui/data/date_field.h"
#include "gui/data/form_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

// The date box shows its minimum as blank: rows without a calibration date keep none.

int tagOf(const DataTable& table) {
    // The TAG number as an int, used both for the grid's picture and for the tag combo.
    return int(table.number(QStringLiteral("TAG")));
}

QString trimmedText(const DataTable& table, const char* field) {
    return table.text(QLatin1String(field)).trimmed();
}

TableColumn textColumn(const char* field) {
    return TableColumn{QLatin1String(field), QLatin1String(field)};
}

} // namespace

AudiometerListPanel::AudiometerListPanel(TDM& dm, const Settings& settings, QWidget* parent)
    : QGroupBox(QStringLiteral("Your Audiometers"), parent), dm_(dm), table_(dm.TableMake),
      settings_(settings) {
    setObjectName(QStringLiteral("grpAudiometers"));
    new QVBoxLayout(this);
    buildGrid();
    buildButtons();
    buildDefaultLabels();
    buildEditPanel();
}

void AudiometerListPanel::buildGrid() {
    TableColumn calDate = textColumn("CALDATE");
    // The calibration column shows the date as short date text from the settings, not the raw
    // field.
    calDate.value = [this](const DataTable& t) {
        return QVariant(ShortDateText(settings_, t.date(QStringLiteral("CALDATE"))));
    };
    TableColumn active{QStringLiteral("ACTIVE"), QStringLiteral("ACTIVE"),
                       TableColumn::Kind::Check};
    TableColumn tag{QStringLiteral("TAG"), QStringLiteral("TAG"), TableColumn::Kind::Picture};
    tag.picture = [](const DataTable& t) {
        return QVariant(QPixmap::fromImage(TagPicture(tagOf(t))));
    };
    // Columns in order: MAKE, SERIAL, CALDATE, ACTIVE, TAG, SPARE. Column 0, MAKE, is the one
    // stretched below.
    model_ = new TableModel(
        table_,
        {textColumn("MAKE"), textColumn("SERIAL"), calDate, active, tag, textColumn("SPARE")},
        this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("DBGridMake"));
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Moves the table to the selected row only while browsing, so the record open in
                // the edit form never changes under it.
                if (current.isValid() && !isEditing())
                    model_->makeCurrent(current.row());
            });
    // A double-click goes through the same guards as the Edit button.
    connect(grid_, &QTableView::doubleClicked, this, &AudiometerListPanel::BtnEditClick);
    pages_ = new QStackedWidget(this);
    pages_->addWidget(grid_);
    layout()->addWidget(pages_);
}

void AudiometerListPanel::buildButtons() {
    struct Button {
        const char* caption;
        const char* name;
        void (AudiometerListPanel::*handler)();
    };
    // The order of these entries sets the order of buttons_, which open and close the edit panel
    // enable and disable as one group.
    const std::array<Button, 4> buttons{{
        {"Set Default", "BtnSetDefault", &AudiometerListPanel::BtnSetDefaultClick},
        {"&Add", "BtnAdd", &AudiometerListPanel::BtnAddClick},
        {"&Edit", "BtnEdit", &AudiometerListPanel::BtnEditClick},
        {"&Del / Undel", "BtnDel", &AudiometerListPanel::BtnDelClick},
    }};
    auto* row = new QHBoxLayout;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto* button = new QPushButton(QLatin1String(buttons[i].caption), this);
        button->setObjectName(QLatin1String(buttons[i].name));
        connect(button, &QPushButton::clicked, this, buttons[i].handler);
        row->addWidget(button);
        buttons_[i] = button;
    }
    // This cast relies on layout() being the QVBoxLayout created in the constructor.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void AudiometerListPanel::buildDefaultLabels() {
    const auto label = [this](const char* name) {
        auto* created = new QLabel(this);
        created->setObjectName(QLatin1String(name));
        return created;
    };
    lblDefaultMake_ = label("lblDefaultMake");
    lblDefaultSerial_ = label("lblDefaultSerial");
    lblDefaultCal_ = label("lblDefaultCal");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Default audiometer"), lblDefaultMake_);
    form->addRow(QStringLiteral("Serial"), lblDefaultSerial_);
    form->addRow(QStringLiteral("Calibrated"), lblDefaultCal_);
    static_cast<QVBoxLayout*>(layout())->addLayout(form);
}

void AudiometerListPanel::buildEditPanel() {
    editPanel_ = new QGroupBox(QStringLiteral("Audiometer"), this);
    editPanel_->setObjectName(QStringLiteral("pnlEdit"));
    auto* form = new QFormLayout(editPanel_);
    edtMake_ = new QLineEdit(editPanel_);
    edtMake_->setObjectName(QStringLiteral("edtMake"));
    edtMake_->setMaxLength(15);
    edtSerial_ = new QLineEdit(editPanel_);
    edtSerial_->setObjectName(QStringLiteral("edtSerial"));
    edtSerial_->setMaxLength(10);
    edtCalDate_ = new DateField(editPanel_);
    edtCalDate_->setObjectName(QStringLiteral("edtCalDate"));
    // Uses the short date format from the settings when it is set, and otherwise the short format
    // that belongs to the general date format.
    edtCalDate_->setDisplayFormat(settings_.ShortDateFormat.isEmpty()
                                      ? DateFormatFor(settings_.DateFormat).shortFormat
                                      : settings_.ShortDateFormat);
    chkActive_ = new QCheckBox(QStringLiteral("Active"), editPanel_);
    chkActive_->setObjectName(QStringLiteral("chkActive"));
    cboTag_ = new QComboBox(editPanel_);
    cboTag_->setObjectName(QStringLiteral("cboTag"));
    FillPictureTagCombo(cboTag_, settings_);
    lblTagIcon_ = new QLabel(editPanel_);
    lblTagIcon_->setObjectName(QStringLiteral("lblTagIcon"));
    lblTagIcon_->setFixedSize(20, 20);
    auto* tagRow = new QHBoxLayout;
    tagRow->addWidget(cboTag_);
    tagRow->addWidget(lblTagIcon_);
    tagRow->addWidget(new QLabel(QStringLiteral("To mark your favorites"), editPanel_));
    form->addRow(QStringLiteral("Make"), edtMake_);
    form->addRow(QStringLiteral("Serial"), edtSerial_);
    form->addRow(QStringLiteral("Calibrated"), edtCalDate_);
    form->addRow(QString(), chkActive_);
    form->addRow(QStringLiteral("Tag"), tagRow);
    auto* save = new QPushButton(QStringLiteral("&Save "), editPanel_);
    save->setObjectName(QStringLiteral("BtnSaveMake"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), editPanel_);
    cancel->setObjectName(QStringLiteral("BtnCancelMake"));
    auto* editButtons = new QHBoxLayout;
    editButtons->addWidget(save);
    editButtons->addWidget(cancel);
    form->addRow(editButtons);
    connect(save, &QPushButton::clicked, this, &AudiometerListPanel::BtnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &AudiometerListPanel::BtnCancelClick);
    connect(cboTag_, &QComboBox::currentIndexChanged, this, &AudiometerListPanel::showTagIcon);
    // The panel takes the grid's place while a row is open.
    pages_->addWidget(editPanel_);
}

QString AudiometerListPanel::defaultMake() const {
    return lblDefaultMake_->text();
}

QString AudiometerListPanel::defaultSerial() const {
    return lblDefaultSerial_->text();
}

QString AudiometerListPanel::defaultCalibration() const {
    return lblDefaultCal_->text();
}

void AudiometerListPanel::setDefault(const QString& make, const QString& serial,
                                     const QString& calibration) {
    lblDefaultMake_->setText(make);
    lblDefaultSerial_->setText(serial);
    lblDefaultCal_->setText(calibration);
}

bool AudiometerListPanel::isEditing() const {
    return mode_ != Mode::Browsing;
}

void AudiometerListPanel::showAllRows() {
    // Does nothing while a row is open, so the record being edited is not moved. A DataError is
    // reported, but the grid is still refreshed.
    if (!table_.isOpen() || isEditing())
        return;
    try {
        table_.clearScope();
        table_.clearFilter();
        table_.first();
    } catch (const DataError& e) {
        reportFailure(e.message());
    }
    model_->refresh();
    selectCurrentRow();
}

QString AudiometerListPanel::calibrationText() const {
    return ShortDateText(settings_, table_.date(QStringLiteral("CALDATE")));
}

// True only when the table is open, not empty and not past its last record.
bool AudiometerListPanel::hasCurrentRow() {
    return table_.isOpen() && !table_.isEmpty() && !table_.eof();
}

void AudiometerListPanel::selectCurrentRow() {
    if (!hasCurrentRow())
        return;
    // rowOf() gives a negative row when the record is not in the model, and then nothing is
    // selected.
    const int row = model_->rowOf(table_.recNo());
    if (row >= 0)
        grid_->selectRow(row);
}

void AudiometerListPanel::reportFailure(const QString& message) {
    dm_.prompter().beep();
    dm_.prompter().error(message);
}

void AudiometerListPanel::BtnSetDefaultClick() {
    if (isEditing() || !hasCurrentRow())
        return;
    // Copies the current row's trimmed make and serial and its calibration text into the labels
    // only; nothing is written to the table.
    setDefault(trimmedText(table_, "MAKE"), trimmedText(table_, "SERIAL"), calibrationText());
}

void AudiometerListPanel::BtnAddClick() {
    if (!table_.isOpen() || isEditing())
        return;
    // Nothing reaches the file before "&Save ": a cancelled add leaves no blank row behind.
    mode_ = Mode::Adding;
    // A new row starts blank with today's calibration date, Active checked and no tag.
    edtMake_->clear();
    edtSerial_->clear();
    edtCalDate_->setDate(today());
    chkActive_->setChecked(true);
    showTag(kNoTag);
    openEditPanel();
}

void AudiometerListPanel::BtnEditClick() {
    if (isEditing() || !hasCurrentRow())
        return;
    // If the record cannot be locked, the user is told to try later and the panel stays in
    // browsing mode.
    if (!table_.lockRecord()) {
        dm_.prompter().beep();
        dm_.prompter().inform(QStringLiteral("This Audiometer is now locked,") + u'\n' +
                              QStringLiteral("try again later"));
        return;
    }
    try {
        table_.edit();
    } catch (const DataError& e) {
        // When edit() fails, the lock is released before the report so the row is not left locked.
        table_.unlockAll();
        reportFailure(e.message());
        return;
    }
    mode_ = Mode::Changing;
    edtMake_->setText(trimmedText(table_, "MAKE"));
    edtSerial_->setText(trimmedText(table_, "SERIAL"));
    const QDate date = table_.date(QStringLiteral("CALDATE"));
    edtCalDate_->setDate(date);
    // Active only when the trimmed field, in upper case, is exactly "Y": "y " counts, "YES" does
    // not.
    chkActive_->setChecked(trimmedText(table_, "ACTIVE").toUpper() == u"Y");
    showTag(tagOf(table_));
    openEditPanel();
}

void AudiometerListPanel::openEditPanel() {
    for (QPushButton* button : buttons_)
        button->setEnabled(false);
    pages_->setCurrentWidget(editPanel_);
    edtMake_->setFocus();
    emit editingChanged();
}

void AudiometerListPanel::showTag(int tag) {
    const int index = cboTag_->findData(tag);
    // A tag value the combo does not hold falls back to the first entry.
    cboTag_->setCurrentIndex(index < 0 ? 0 : index);
    showTagIcon();
}

void AudiometerListPanel::closeEditPanel() {
    pages_->setCurrentWidget(grid_);
    for (QPushButton* button : buttons_)
        button->setEnabled(true);
    model_->refresh();
    selectCurrentRow();
    grid_->setFocus();
    emit editingChanged();
}

void AudiometerListPanel::showTagIcon() {
    lblTagIcon_->setPixmap(QPixmap::fromImage(TagPicture(cboTag_->currentData().toInt())));
}

void AudiometerListPanel::BtnSaveClick() {
    if (!isEditing())
        return;
    // Invalid date text stops the save before anything is written, and focus goes back to the date
    // box.
    if (!edtCalDate_->hasValidText()) {
        dm_.prompter().beep();
        dm_.prompter().inform(DateEntryErrorMessage());
        edtCalDate_->setFocus();
        return;
    }
    const QDate date = edtCalDate_->date();
    try {
        if (mode_ == Mode::Adding) {
            table_.append();
            mode_ = Mode::Changing; // the row exists now: trying again must not add another
            // SPARE is set to "N" only on new rows; a changed row keeps its value.
            table_.setText(QStringLiteral("SPARE"), QStringLiteral("N"));
        }
        table_.setText(QStringLiteral("MAKE"), edtMake_->text().trimmed());
        table_.setText(QStringLiteral("SERIAL"), edtSerial_->text().trimmed());
        table_.setDate(QStringLiteral("CALDATE"), date);
        table_.setText(QStringLiteral("ACTIVE"),
                       chkActive_->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
        table_.setNumber(QStringLiteral("TAG"), cboTag_->currentData().toInt());
        dm_.DoSave(true, table_);
    } catch (const DataError& e) {
        // The panel stays open: nothing typed is lost, and Save can be tried again.
        reportFailure(e.message());
        return;
    }
    // The mode returns to browsing only after DoSave succeeds.
    mode_ = Mode::Browsing;
    // The default is matched by make alone. If the saved row's make equals the default make, the
    // default's serial and calibration are refreshed from it. For example, after editing the
    // serial of the default make, the Serial label shows the new serial.
    if (!defaultMake().isEmpty() && trimmedText(table_, "MAKE") == defaultMake())
        setDefault(defaultMake(), trimmedText(table_, "SERIAL"), calibrationText());
    closeEditPanel();
}

void AudiometerListPanel::BtnCancelClick() {
    // An add that never reached Save leaves the table out of edit state. So only a changed row, or
    // a row already appended by a failed Save, is passed to DoSave with false.
    if (table_.isEditing())
        dm_.DoSave(false, table_);
    // Releases the lock taken by Edit.
    table_.unlockAll();
    mode_ = Mode::Browsing;
    closeEditPanel();
}

void AudiometerListPanel::BtnDelClick() {
    if (!table_.isOpen() || isEditing())
        return;
    try {
        // DoDelete handles the row; the grid is refreshed and the current row reselected whether
        // or not it threw.
        dm_.DoDelete(table_, QStringLiteral("Audiometer"));
    } catch (const DataError& e) {
        reportFailure(e.message());
    }
    model_->refresh();
    selectCurrentRow();
}

} // namespace zentora::gui
