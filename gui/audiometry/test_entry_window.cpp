/*
 * Runs the modal test entry dialog, which adds, changes or views one hearing test row through a
 * draft that is kept apart from the table. The constructor builds the form, fills the lookup
 * lists, opens the draft and shows it, and connects the controls only after that; on the first
 * show, activate lays out the stimulus, loads the memo and takes a snapshot of the state as
 * opened. Control handlers write into the draft through write, which does nothing while loading is
 * set or in view mode. Threshold boxes are checked as focus leaves them. Chart clicks, transfers
 * and imports change the current threshold set, then refill the boxes and redraw. Save, Cancel,
 * the close box and the destructor end the draft through SaveTestDraft or AbandonTestDraft.
 */
#include "gui/audiometry/test_entry_window.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/audiometry/audiogram_import.h"
#include "core/audiometry/hearing_loss.h"
#include "core/audiometry/loss_settings.h"
#include "core/audiometry/test_codes.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/test_entry.h"
#include "core/audiometry/test_store.h"
#include "core/clients/browse_rules.h"
#include "core/data/data_module.h"
#include "core/data/schema.h"
#include "core/richtext/session_spell_checker.h"
#include "core/transfer/audio_setup.h"
#include "gui/app/help_files.h"
#include "gui/audiometry/paragraph_window.h"
#include "gui/audiometry/test_entry_form.h"
#include "gui/audiometry/test_entry_widgets.h"
#include "gui/data/date_field.h"
#include "gui/data/form_helpers.h"
#include "gui/richtext/rich_text_editor.h"
#include "gui/transfer/transfer_dispatch.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <map>

namespace zentora::gui {

namespace {

// This page number is static inside the function, so it is shared by every window in the process.
// It is kept on each tab change and restored only in Change mode.
int& rememberedPage() {
    static int page = 0;
    return page;
}

// Selects the item of a code; an empty code selects the item that stores nothing, if any.
void selectCode(QComboBox* combo, const QString& code) {
    combo->setCurrentIndex(CodeIndex(combo, code));
}

// Strips trailing spaces only; tabs and leading spaces stay ("Smith  " becomes "Smith").
QString trimmedRight(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    return text.left(end);
}

} // namespace

// Holds the window's state on top of the built form's widgets; q is the dialog that owns it.
struct TFrmTeAddC::Private : TestEntryForm {
    TFrmTeAddC* q;
    TDM& dm;
    Settings& settings;
    Prompter& prompter;
    EntryRequest request;
    EntryMode mode;
    // True from activate until the test is saved or abandoned; most handlers do nothing while it
    // is false.
    bool active = false;
    // Makes activate run only on the first show.
    bool activated = false;
    bool transferred = false;
    // Stops leaveBox from running inside itself: its setFocus back to a rejected box can make
    // another box lose focus.
    bool checkingBox = false;
    // Set while code fills controls, so the change signals this causes are not written back into
    // the draft.
    bool loading = false;
    MouseDrawMode drawMode = MouseDrawMode::Off;
    TestDraft entry;
    // This reference binds to entry.row at construction, which relies on entry being declared
    // before it.
    MemoryTestRow& draft = entry.row;
    // The test as the window opened it, to tell whether anything was typed since.
    MemoryTestRow openedDraft;
    ThresholdSet openedThresholds;
    QString openedMemo;
    AudiogramChartSettings chartSettings;

    Private(TFrmTeAddC* window, const EntryRequest& entryRequest, TDM& data, Settings& s,
            Prompter& p)
        : q(window), dm(data), settings(s), prompter(p), request(entryRequest),
          mode(entryRequest.mode) {}

    bool isNew() const { return mode == EntryMode::Add; }
    bool isView() const { return mode == EntryMode::View; }
    // The stimulus is free field when the trimmed FREEF code equals kFreeFieldCode.
    bool freeField() const { return draft.text(testfield::FREEF).trimmed() == kFreeFieldCode; }

    void write(const QString& field, const QString& value) {
        if (!loading && !isView())
            draft.setText(field, value);
    }

    // ---- filling
    void applyChartSymbols();
    void captionQuestions();
    void fillLookups();
    void connectControls();
    void setTabOrder();

    // ---- state
    void openRow();
    void showRow();
    void activate();
    void showCalculations();
    void redraw();
    ThresholdBoxes boxContents() const;
    void showBoxes(const ThresholdSet& set);
    void refreshSetFromBoxes();

    // ---- rules
    bool leaveBox(ThresholdBox* box);
    bool commitFocusedBox();
    void stimulusChanged();
    void applyStimulusLayout();
    void chartClicked(QPoint point);
    void setDrawMode(MouseDrawMode mode);
    void copyChart();
    void transfer();
    void chooseImportFile();
    bool importFile(const QString& path);
    void dateChanged(const QDate& date);
    void testerChosen(int index);
    void siteChosen(int index);
    void audiometerChosen(int index);
    void insertParagraph();
    void openHelp(const QString& file);
    void recalculate();
    void saveTest();
    void cancelTest();
    // Whether the tester has put anything into the new test since the window opened.
    bool anythingTyped();
    void cancelRow();
};

// ---------------------------------------------------------------- filling

void TFrmTeAddC::Private::applyChartSymbols() {
    // The right-ear draw buttons take the right-ear colour; the AirLeft button is styled in
    // applyStimulusLayout because it depends on the stimulus.
    drawButtons[MouseDrawMode::AirRight]->setText(chartSettings.airRight);
    drawButtons[MouseDrawMode::BoneLeft]->setText(chartSettings.boneLeft);
    drawButtons[MouseDrawMode::BoneRight]->setText(chartSettings.boneRight);
    QPalette red = drawButtons[MouseDrawMode::AirRight]->palette();
    red.setColor(QPalette::ButtonText, chartSettings.rightColor);
    drawButtons[MouseDrawMode::AirRight]->setPalette(red);
    drawButtons[MouseDrawMode::BoneRight]->setPalette(red);
}

// The configurable questions take the settings' texts; one without a text is not asked.
void TFrmTeAddC::Private::captionQuestions() {
    const QString* configurable[] = {&testfield::OTHER1, &testfield::OTHER2, &testfield::OTHER3};
    // The index i reads settings.TestQuests in step with OTHER1 to OTHER3; only the tick for the
    // matching field takes that caption.
    for (std::size_t i = 0; i < 3; ++i) {
        for (const auto& [field, tick] : questions) {
            if (field != *configurable[i])
                continue;
            const QString caption = settings.TestQuests[i];
            tick->setText(caption);
            tick->setVisible(!caption.trimmed().isEmpty());
        }
    }
}

// The drop-downs list the lookup tables; the tables' cursors are put back afterwards.
void TFrmTeAddC::Private::fillLookups() {
    // Fills one drop-down with one row per live table record, skipping deleted records and those
    // that keep rejects. A field the table lacks gives an empty cell. CALDATE is written as
    // dd/MM/yyyy, the same format audiometerChosen parses back.
    auto fill = [](DataTable& table, QComboBox* combo, const QStringList& fields,
                   const std::function<bool(const DataTable&)>& keep) {
        auto* model = static_cast<QStandardItemModel*>(combo->model());
        // A closed table leaves its drop-down empty.
        if (!table.isOpen())
            return;
        const quint32 at = table.recNo();
        try {
            for (table.first(); !table.eof(); table.next()) {
                if (table.isDeleted() || (keep && !keep(table)))
                    continue;
                QList<QStandardItem*> row;
                for (const QString& field : fields) {
                    QString value;
                    if (table.specEntry().fields.empty() || table.fieldIndex(field) < 0)
                        value.clear();
                    else if (field == QStringLiteral("CALDATE"))
                        value = table.date(field).toString(QStringLiteral("dd/MM/yyyy"));
                    else
                        value = table.text(field).trimmed();
                    row << new QStandardItem(value);
                }
                model->appendRow(row);
            }
            // The cursor goes back to where it was only when that position lies between 1 and the
            // record count.
            if (at > 0 && at <= table.recordCount())
                table.goTo(at);
        } catch (const DataError&) {
        }
    };
    fill(dm.TableTester, tester,
         {QStringLiteral("NAME"), QStringLiteral("TITLE"), QStringLiteral("APPRO_NO")}, {});
    fill(dm.TableSite, site, {QStringLiteral("SITE"), QStringLiteral("SITE_ID")}, {});
    fill(dm.TableMake, audiometer,
         {QStringLiteral("MAKE"), QStringLiteral("TAG"), QStringLiteral("SERIAL"),
          QStringLiteral("CALDATE")},
         [](const DataTable& t) { return t.text(QStringLiteral("ACTIVE")).trimmed() == u"Y"; });
    // The calibration date column stays in the model for audiometerChosen but is not shown in the
    // list.
    static_cast<QTableView*>(audiometer->view())->hideColumn(3);
}

void TFrmTeAddC::Private::connectControls() {
    // Bone slots may have no box or tick, so null entries are skipped here and wherever bone
    // controls are read.
    for (auto* box : airBoxes)
        QObject::connect(box, &ThresholdBox::left, q, [this](ThresholdBox* b) { leaveBox(b); });
    for (auto* box : boneBoxes)
        if (box)
            QObject::connect(box, &ThresholdBox::left, q, [this](ThresholdBox* b) { leaveBox(b); });
    // Ticks changed before activation or while loading do not rebuild the set, so showBoxes can
    // set many ticks without a redraw for each one.
    auto maskToggled = [this] {
        if (!active || loading)
            return;
        refreshSetFromBoxes();
        redraw();
    };
    for (auto* tick : airMasks)
        QObject::connect(tick, &QCheckBox::toggled, q, maskToggled);
    for (auto* tick : boneMasks)
        if (tick)
            QObject::connect(tick, &QCheckBox::toggled, q, maskToggled);

    QObject::connect(stimulus, &QComboBox::currentIndexChanged, q, [this] { stimulusChanged(); });
    QObject::connect(testType, &QComboBox::currentIndexChanged, q,
                     [this] { write(testfield::TESTTYPE, testType->currentData().toString()); });
    QObject::connect(units, &QComboBox::currentIndexChanged, q,
                     [this] { write(testfield::AIRHL, units->currentData().toString()); });
    QObject::connect(date, &DateField::dateChanged, q, [this](const QDate& d) { dateChanged(d); });
    QObject::connect(tester, &QComboBox::activated, q, [this](int i) { testerChosen(i); });
    QObject::connect(tester, &QComboBox::editTextChanged, q, [this](const QString& text) {
        write(testfield::TESTER, text);
        testerName->setText(text);
    });
    QObject::connect(site, &QComboBox::activated, q, [this](int i) { siteChosen(i); });
    QObject::connect(site, &QComboBox::editTextChanged, q,
                     [this](const QString& text) { write(testfield::SITE, text); });
    QObject::connect(audiometer, &QComboBox::activated, q, [this](int i) { audiometerChosen(i); });
    QObject::connect(audiometer, &QComboBox::editTextChanged, q,
                     [this](const QString& text) { write(testfield::MAKE1, text); });
    QObject::connect(serial, &QLineEdit::textEdited, q,
                     [this](const QString& text) { write(testfield::SN1, text); });
    QObject::connect(calibrated, &QLineEdit::textEdited, q,
                     [this](const QString& text) { write(testfield::CAL1, text); });
    QObject::connect(approval, &QLineEdit::textEdited, q, [this](const QString& text) {
        write(testfield::APPRO_NO, text);
        testerApproval->setText(text);
    });
    for (const auto& [field, tick] : questions) {
        // The field name is copied into the lambda, because the loop variable does not outlive the
        // loop.
        QObject::connect(tick, &QCheckBox::toggled, q, [this, name = field](bool on) {
            write(name, on ? QStringLiteral("Y") : QStringLiteral("N"));
        });
    }
    QObject::connect(abnormal, &QCheckBox::toggled, q, [this](bool on) {
        write(testfield::ABNORMAL, on ? QStringLiteral("Y") : QStringLiteral("N"));
    });
    QObject::connect(visualLeft, &QComboBox::currentIndexChanged, q,
                     [this] { write(testfield::VISUAL_L, visualLeft->currentData().toString()); });
    QObject::connect(visualRight, &QComboBox::currentIndexChanged, q,
                     [this] { write(testfield::VISUAL_R, visualRight->currentData().toString()); });
    QObject::connect(drawGroup, &QButtonGroup::idClicked, q,
                     [this](int id) { setDrawMode(static_cast<MouseDrawMode>(id)); });
    QObject::connect(chart, &EntryAudiogram::clicked, q, [this](QPoint p) { chartClicked(p); });
    QObject::connect(transferButton, &QPushButton::clicked, q, [this] { transfer(); });
    QObject::connect(importButton, &QPushButton::clicked, q, [this] { chooseImportFile(); });
    QObject::connect(editor, &RichTextEditor::insertParagraphRequested, q,
                     [this] { insertParagraph(); });
    QObject::connect(editor, &RichTextEditor::helpRequested, q,
                     [this](const QString& file) { openHelp(file); });
    QObject::connect(pages, &QTabWidget::currentChanged, q,
                     [](int page) { rememberedPage() = page; });
    QObject::connect(save, &QPushButton::clicked, q, [this] { saveTest(); });
    QObject::connect(copy, &QToolButton::clicked, q, [this] { copyChart(); });
    QObject::connect(help, &QPushButton::clicked, q,
                     [this] { openHelp(QStringLiteral("XML.HLP")); });
    QObject::connect(recalc, &QPushButton::clicked, q, [this] { recalculate(); });
    QObject::connect(cancel, &QPushButton::clicked, q, [this] { cancelTest(); });
}

// Chains the grid's boxes and mask ticks into the order ThresholdGridTabOrder gives.
// ThresholdBox::neighbour follows this chain, so a key passes on only when the next stop is a box
// and not a tick.
void TFrmTeAddC::Private::setTabOrder() {
    QWidget* previous = nullptr;
    for (const GridControl& control : ThresholdGridTabOrder(false)) {
        QWidget* widget = nullptr;
        if (control.conduction == Conduction::Air)
            widget = control.mask ? static_cast<QWidget*>(airMasks[control.slot])
                                  : airBoxes[control.slot];
        else
            widget = control.mask ? static_cast<QWidget*>(boneMasks[control.slot])
                                  : boneBoxes[control.slot];
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

// ---------------------------------------------------------------- state

// Puts the row the window works on into the draft: a new one with its defaults, or a copy of
// the current test. The table row itself changes only when the test is saved.
void TFrmTeAddC::Private::openRow() {
    // The mode comes from the draft as OpenTestDraft left it, so the rest of the window follows
    // that mode rather than the one requested. A refusal with a message is warned about directly;
    // every other outcome goes to ShowOutcome.
    const ActionOutcome opened = OpenTestDraft(dm, prompter, appClock(), settings, request, entry);
    mode = entry.mode;
    if (opened.isRefused() && !opened.message.isEmpty()) {
        prompter.beep();
        prompter.warn(opened.message);
    } else {
        ShowOutcome(opened, prompter);
    }
}

void TFrmTeAddC::Private::showRow() {
    // Every control is filled with loading set, so its change signals do not write back into the
    // draft.
    loading = true;
    using namespace testfield;
    id->setText(QStringLiteral("ID: ") + draft.text(ID).trimmed());
    // A test without a valid date shows today's date; the draft keeps no date until the field is
    // changed.
    date->setDate(draft.date(DATETEST).isValid() ? draft.date(DATETEST) : appClock().today());
    tester->setEditText(trimmedRight(draft.text(TESTER)));
    testerName->setText(trimmedRight(draft.text(TESTER)));
    testerTitle->setText(trimmedRight(draft.text(TITLE)));
    testerApproval->setText(trimmedRight(draft.text(APPRO_NO)));
    age->setText(draft.text(AGE).trimmed());
    site->setEditText(trimmedRight(draft.text(SITE)));
    approval->setText(trimmedRight(draft.text(APPRO_NO)));
    selectCode(stimulus, draft.text(FREEF));
    selectCode(testType, draft.text(TESTTYPE));
    audiometer->setEditText(trimmedRight(draft.text(MAKE1)));
    serial->setText(trimmedRight(draft.text(SN1)));
    calibrated->setText(trimmedRight(draft.text(CAL1)));
    selectCode(units, draft.text(AIRHL));
    for (const auto& [field, tick] : questions)
        tick->setChecked(draft.text(field).trimmed() == u"Y");
    selectCode(visualLeft, draft.text(VISUAL_L));
    selectCode(visualRight, draft.text(VISUAL_R));
    // The thresholds are decoded from the row into the current set before the boxes are filled
    // from it.
    DecodeTest(draft, currentThresholdSet());
    showBoxes(currentThresholdSet());
    showCalculations();
    loading = false;
}

void TFrmTeAddC::Private::activate() {
    // The steps from here to loading = false fill controls without writing into the draft.
    loading = true;
    const TransferSettings transfer = TransferSettingsFrom(settings);
    transferButton->setVisible(TransferButtonVisible(transfer));
    transferButton->setText(QStringLiteral("Get test from ") + transfer.currentAudio.trimmed());
    applyStimulusLayout();
    // For free field, ApplyFreeFieldToSet is applied to the set and the boxes are refilled, before
    // the snapshot below.
    if (freeField()) {
        ApplyFreeFieldToSet(currentThresholdSet());
        showBoxes(currentThresholdSet());
    }
    editor->setSpellChecker(&sessionSpellChecker(settings.DataFolder));
    editor->setLiveSpelling(settings.Spelling);
    // A new test opens with an empty memo, even if its draft row holds one.
    editor->setMemoText(isNew() ? QString() : draft.text(testfield::MEMO));
    editor->setReadOnly(isView());
    loading = false;
    active = true;
    // The set is rebuilt from the boxes before the snapshot, so anythingTyped later compares two
    // sets built the same way.
    refreshSetFromBoxes();
    openedThresholds = currentThresholdSet();
    openedDraft = draft;
    openedMemo = editor->memoText();
    redraw();
}

void TFrmTeAddC::Private::showCalculations() {
    using namespace testfield;
    fahlLeft->setText(draft.text(FAHLL));
    fahlRight->setText(draft.text(FAHLR));
    perLeft->setText(draft.text(PER_LEFT));
    perRight->setText(draft.text(PER_RIGHT));
    perBin->setText(draft.text(BINAURAL));
    // The abnormal tick is set with loading on, so its handler does not write ABNORMAL back. The
    // earlier value is restored because showRow calls this while already loading.
    const bool wasLoading = loading;
    loading = true;
    abnormal->setChecked(draft.text(ABNORMAL).trimmed() == u"Y");
    loading = wasLoading;
    // Each ear's verdict label gets its text and background colour from VerdictDisplayFor, with
    // white text.
    for (const auto& [label, field] :
         {std::pair{verdictLeft, AIRNORM_L}, std::pair{verdictRight, AIRNORM_R}}) {
        const VerdictDisplay verdict = VerdictDisplayFor(draft.text(field));
        label->setText(verdict.text);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, verdict.background);
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
    }
}

void TFrmTeAddC::Private::redraw() {
    // The chart gets the trimmed FREEF code as its stimulus, so it follows the draft and not the
    // drop-down.
    chart->setChart(currentThresholdSet(), draft.text(testfield::FREEF).trimmed(), chartSettings);
    showCalculations();
}

ThresholdBoxes TFrmTeAddC::Private::boxContents() const {
    ThresholdBoxes boxes;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        boxes.air[slot] = airBoxes[slot]->text();
        boxes.airMasked[slot] = airMasks[slot]->isChecked();
        // Slots without bone controls keep ThresholdBoxes' default values.
        if (boneBoxes[slot]) {
            boxes.bone[slot] = boneBoxes[slot]->text();
            boxes.boneMasked[slot] = boneMasks[slot]->isChecked();
        }
    }
    return boxes;
}

void TFrmTeAddC::Private::showBoxes(const ThresholdSet& set) {
    // The earlier loading value is restored rather than cleared, so calls made during showRow do
    // not end its loading early.
    const bool wasLoading = loading;
    loading = true;
    const ThresholdBoxes boxes = BoxesFromThresholdSet(set, freeField());
    for (int slot = 0; slot < kSlotCount; ++slot) {
        airBoxes[slot]->setText(boxes.air[slot]);
        airMasks[slot]->setChecked(boxes.airMasked[slot]);
        if (boneBoxes[slot]) {
            boneBoxes[slot]->setText(boxes.bone[slot]);
            boneMasks[slot]->setChecked(boxes.boneMasked[slot]);
        }
    }
    loading = wasLoading;
}

void TFrmTeAddC::Private::refreshSetFromBoxes() {
    // The whole set is rebuilt from the text and ticks of the boxes; nothing of the earlier set is
    // kept.
    currentThresholdSet() = ThresholdSetFromBoxes(boxContents(), freeField());
}

// ---------------------------------------------------------------- rules

bool TFrmTeAddC::Private::leaveBox(ThresholdBox* box) {
    // A box is not checked before activation, inside another check, or when it is read-only.
    if (!active || checkingBox || box->isReadOnly())
        return false;
    checkingBox = true;
    // The check is told when the box is the air box in the last slot.
    const bool lastRightAir = box->conduction() == Conduction::Air && box->slot() == kSlotCount - 1;
    const ThresholdBoxCheck check = CheckThresholdBox(box->text(), lastRightAir);
    if (check.accepted) {
        status->setText(check.status);
        // The box takes the checked text CheckThresholdBox returns, and the set and chart follow
        // it.
        box->setText(check.text);
        refreshSetFromBoxes();
        redraw();
    } else {
        // Said under the chart, not in a message box, which would take the keys typed next.
        prompter.beep();
        status->setText(check.message + u'\n' + check.status);
        // Focus returns to the rejected box with its text selected, so the next key replaces the
        // whole entry.
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
    }
    checkingBox = false;
    return check.accepted;
}

// A box that still has focus is checked before anything reads the boxes.
bool TFrmTeAddC::Private::commitFocusedBox() {
    // There is nothing to check when focus is outside this window or not on a box. Otherwise the
    // result is leaveBox's verdict, and a false verdict stops the action that called this.
    auto* box = qobject_cast<ThresholdBox*>(QApplication::focusWidget());
    if (!box || box->window() != q)
        return true;
    return leaveBox(box);
}

void TFrmTeAddC::Private::stimulusChanged() {
    // The draft is written here directly after these checks, rather than through write.
    if (!active || loading || isView())
        return;
    const QString code = stimulus->currentData().toString();
    draft.setText(testfield::FREEF, code);
    applyStimulusLayout();
    // UnitsAfterStimulusChange may return new units. Those are written to the draft, and the
    // drop-down is set with loading on, so its handler does not write them a second time.
    if (const auto newUnits = UnitsAfterStimulusChange(code, isNew())) {
        draft.setText(testfield::AIRHL, *newUnits);
        loading = true;
        selectCode(units, *newUnits);
        loading = false;
    }
    if (freeField()) {
        // Free field clears every right-ear air box to kNoResult and unticks its mask.
        for (int f = 0; f < kEarFrequencyCount; ++f) {
            airBoxes[slotIndex(Ear::Right, f)]->setText(kNoResult);
            airMasks[slotIndex(Ear::Right, f)]->setChecked(false);
        }
    }
    refreshSetFromBoxes();
    redraw();
}

// Shows or covers the right air row, relabels the left row, and restyles the AirLeft button for
// the stimulus. When the AirRight button is hidden while its mode is selected, drawing is switched
// off so a click cannot draw on the covered row.
void TFrmTeAddC::Private::applyStimulusLayout() {
    const StimulusLayout layout = StimulusLayoutFor(draft.text(testfield::FREEF), chartSettings);
    for (QWidget* widget : std::as_const(rightAirRow))
        widget->setVisible(!layout.rightAirCovered);
    rightAirCover->setVisible(layout.rightAirCovered);
    leftAirLabel->setText(layout.leftRowLabel);
    QToolButton* airLeft = drawButtons[MouseDrawMode::AirLeft];
    airLeft->setText(layout.airLeftSymbol);
    QPalette palette = airLeft->palette();
    palette.setColor(QPalette::ButtonText, layout.airLeftColour);
    airLeft->setPalette(palette);
    drawButtons[MouseDrawMode::AirRight]->setVisible(layout.airRightButtonShown);
    boneDrawLabel->setVisible(layout.boneLabelShown);
    if (!layout.airRightButtonShown && drawMode == MouseDrawMode::AirRight)
        setDrawMode(MouseDrawMode::Off);
}

void TFrmTeAddC::Private::setDrawMode(MouseDrawMode mode) {
    drawMode = mode;
    drawButtons[mode]->setChecked(true);
    // Any draw mode other than Off shows a cross cursor over the chart.
    chart->setCursor(mode == MouseDrawMode::Off ? Qt::ArrowCursor : Qt::CrossCursor);
}

void TFrmTeAddC::Private::chartClicked(QPoint point) {
    if (!active || isView())
        return;
    if (drawMode == MouseDrawMode::Off) {
        prompter.beep();
        prompter.warn(QStringLiteral("Select a Mouse Draw Button"));
        return;
    }
    // A box still being typed in is checked first, so the set rebuilt below includes its entry; a
    // rejected entry cancels the click.
    if (!commitFocusedBox())
        return;
    // MouseDrawTargetAt maps the pixel to a conduction, a slot and a threshold text; a click that
    // maps to none does nothing.
    const auto target = MouseDrawTargetAt(drawMode, point.x(), point.y());
    if (!target)
        return;
    refreshSetFromBoxes();
    currentThresholdSet().thresholds(target->conduction)[target->slot] = target->text;
    showBoxes(currentThresholdSet());
    redraw();
}

void TFrmTeAddC::Private::copyChart() {
    // The whole chart panel is copied to the clipboard as a picture, as it is shown on screen.
    QGuiApplication::clipboard()->setPixmap(chartPanel->grab());
}

void TFrmTeAddC::Private::transfer() {
    if (!active || isView() || !commitFocusedBox())
        return;
    refreshSetFromBoxes();
    const TransferSettings transferSettings = TransferSettingsFrom(settings);
    // The action depends on the current audio setting; NoWindow and Hidden end the transfer before
    // anything is prepared.
    const TransferAction action = transferActionFor(transferSettings.currentAudio);
    ThresholdSet& set = currentThresholdSet();
    if (action == TransferAction::NoWindow || action == TransferAction::Hidden)
        return;
    // The transfer fills a prepared copy: cancelled, or with nothing received, it leaves the
    // typed thresholds as they were.
    ThresholdSet prepared = set;
    // TakeBoxes hands the thresholds over as typed, without PrepareTransfer.
    if (action != TransferAction::TakeBoxes)
        PrepareTransfer(prepared, isNew());
    ThresholdSet received = prepared;
    // RunTransfer may change EntryMode in the settings, so it is saved and put back afterwards.
    const QString keptMode = settings.EntryMode;
    RunTransfer(q, transferSettings, received);
    settings.EntryMode = keptMode;
    // When TakeTransferResult returns false, only TakeBoxes goes on to refill the boxes; every
    // other action returns here.
    if (!TakeTransferResult(set, prepared, received) && action != TransferAction::TakeBoxes)
        return;
    if (freeField())
        ApplyFreeFieldToSet(set);
    showBoxes(set);
    refreshSetFromBoxes();
    transferred = true;
    redraw();
}

void TFrmTeAddC::Private::chooseImportFile() {
    if (!active || isView() || !commitFocusedBox())
        return;
    QString folder = settings.XMLPath.trimmed();
    // The dialog opens in XMLPath when that is an existing folder, and otherwise in the program's
    // folder; a cancelled dialog gives an empty path and nothing is imported.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QCoreApplication::applicationDirPath();
    const QString path = QFileDialog::getOpenFileName(q, QStringLiteral("Import file"), folder,
                                                      AudiogramImportFilter());
    if (!path.isEmpty())
        importFile(path);
}

bool TFrmTeAddC::Private::importFile(const QString& path) {
    // Unlike the window's other actions, an import only refuses view mode, so it works before the
    // window has been activated.
    if (isView())
        return false;
    ThresholdSet imported;
    const AudiogramImportResult result = ImportAudiogramFile(path, imported);
    const QString name = QDir::toNativeSeparators(path);
    // A failed import, or one with no points, reports the error and leaves the current set as it
    // was.
    if (!result.ok || result.points == 0) {
        prompter.beep();
        prompter.error(QStringLiteral("No thresholds were imported from ") + name + u'\n' +
                       result.message);
        return false;
    }
    // A successful import replaces the whole set, including thresholds the file did not contain.
    currentThresholdSet() = imported;
    if (freeField())
        ApplyFreeFieldToSet(currentThresholdSet());
    showBoxes(currentThresholdSet());
    refreshSetFromBoxes();
    transferred = true;
    status->setText(result.message);
    redraw();
    return true;
}

void TFrmTeAddC::Private::dateChanged(const QDate& newDate) {
    if (loading || isView())
        return;
    draft.setDate(testfield::DATETEST, newDate);
    // Age is recalculated only after activation and only when the client's birth date is known.
    if (active && entry.birth.isValid()) {
        draft.setText(testfield::AGE, AgeAtTest(entry.birth, newDate));
        age->setText(draft.text(testfield::AGE).trimmed());
    }
}

void TFrmTeAddC::Private::testerChosen(int index) {
    if (index < 0 || isView())
        return;
    const auto* model = tester->model();
    // Columns 0, 1 and 2 hold name, title and approval number, in the order fillLookups listed
    // them.
    const QString name = model->index(index, 0).data().toString();
    const QString title = model->index(index, 1).data().toString();
    const QString appro = model->index(index, 2).data().toString();
    ApplyTesterChoice(draft, name, title, appro);
    // Setting the edit text with loading on keeps editTextChanged from writing TESTER again after
    // ApplyTesterChoice.
    loading = true;
    tester->setEditText(name);
    approval->setText(appro);
    loading = false;
    testerName->setText(name);
    testerTitle->setText(title);
    testerApproval->setText(appro);
}

void TFrmTeAddC::Private::siteChosen(int index) {
    if (index < 0 || isView())
        return;
    draft.setText(testfield::SITE, site->model()->index(index, 0).data().toString());
}

void TFrmTeAddC::Private::audiometerChosen(int index) {
    if (index < 0 || isView())
        return;
    const auto* model = audiometer->model();
    // Column 2 holds the serial and column 3 the calibration date, parsed back from dd/MM/yyyy;
    // text that does not parse gives an invalid date.
    const QString make = model->index(index, 0).data().toString();
    const QString sn = model->index(index, 2).data().toString();
    const QDate cal =
        QDate::fromString(model->index(index, 3).data().toString(), QStringLiteral("dd/MM/yyyy"));
    ApplyAudiometerChoice(draft, make, sn, cal, QStringLiteral("dd/MM/yyyy"));
    loading = true;
    audiometer->setEditText(make);
    loading = false;
    // Serial and calibration are shown as ApplyAudiometerChoice stored them in the draft.
    serial->setText(trimmedRight(draft.text(testfield::SN1)));
    calibrated->setText(trimmedRight(draft.text(testfield::CAL1)));
}

// The library may set the calling-context fields for its own panels; this window keeps its
// mode and its row, which the library never touches.
void TFrmTeAddC::Private::insertParagraph() {
    if (isView())
        return;
    const QString keptMode = settings.EntryMode;
    // The library runs as a modal dialog. The chosen paragraph, if any, goes in at the editor's
    // caret, and focus returns to the editor either way.
    TFrmGetComment library(ParagraphWindowMode::Select, q);
    library.exec();
    settings.EntryMode = keptMode;
    if (library.paragraphChosen())
        editor->insertMemoText(library.chosenRichText());
    editor->textEdit()->setFocus();
}

void TFrmTeAddC::Private::openHelp(const QString& file) {
    OpenHelpFile(ProgramHelpFolder(), file, prompter);
}

void TFrmTeAddC::Private::recalculate() {
    if (!active || isView() || !commitFocusedBox())
        return;
    refreshSetFromBoxes();
    // RecalculateDraft writes the results into the draft's fields, and age may change with them,
    // so the age box and calculations are shown again.
    RecalculateDraft(entry, currentThresholdSet(), lossSettingsFrom(settings), lastLossDetail());
    age->setText(draft.text(testfield::AGE).trimmed());
    showCalculations();
}

void TFrmTeAddC::Private::saveTest() {
    if (!active || isView() || !commitFocusedBox())
        return;
    // A date typed and saved by shortcut has not been left yet.
    if (!date->commitTyping() || !date->date().isValid()) {
        prompter.beep();
        prompter.inform(DateEntryErrorMessage());
        date->setFocus(Qt::OtherFocusReason);
        return;
    }
    // EntryMode is blanked for the save; if the save fails, EntryModeLetter puts back the letter
    // for the window's mode.
    settings.EntryMode = QStringLiteral(" ");
    refreshSetFromBoxes();
    // The memo reaches the draft only here, because the editor has no handler that writes into it.
    draft.setText(testfield::MEMO, editor->memoText());
    const ActionOutcome saved =
        SaveTestDraft(dm, prompter, appClock(), entry, currentThresholdSet(),
                      lossSettingsFrom(settings), lastLossDetail());
    if (!ShowOutcome(saved, prompter)) {
        settings.EntryMode = EntryModeLetter(mode);
        showCalculations();
        return;
    }
    if (!saved.message.isEmpty())
        prompter.warn(saved.message); // saved, but its threshold shifts were not evaluated
    // Clearing active before accept keeps the destructor from abandoning a test that is already
    // saved.
    active = false;
    q->QDialog::accept();
}

void TFrmTeAddC::Private::cancelTest() {
    // Cancel always asks about an active new test, even if nothing was typed. It then calls the
    // base reject, so the window's own reject does not ask again.
    if (isNew() && active &&
        !prompter.confirm(QStringLiteral("Are you sure ?") + u'\n', PromptIcon::Question))
        return;
    settings.EntryMode = QStringLiteral(" ");
    cancelRow();
    q->QDialog::reject();
}

bool TFrmTeAddC::Private::anythingTyped() {
    // The set is rebuilt from the boxes first, so an entry still being typed counts.
    refreshSetFromBoxes();
    if (currentThresholdSet() != openedThresholds || editor->memoText() != openedMemo)
        return true;
    // Every field of the test table is compared, dates as dates. MEMO is skipped because the
    // editor's text was compared above.
    for (const FieldSpec& field : TableSpecFor(TableId::Test).fields) {
        const bool differs = field.kind == FieldKind::Date
                                 ? draft.date(field.name) != openedDraft.date(field.name)
                                 : draft.text(field.name) != openedDraft.text(field.name);
        if (differs && field.name != testfield::MEMO)
            return true;
    }
    return false;
}

void TFrmTeAddC::Private::cancelRow() {
    // Clearing active first keeps the destructor and reject from abandoning the draft a second
    // time.
    active = false;
    AbandonTestDraft(dm, entry);
}

// ---------------------------------------------------------------- window

TFrmTeAddC::TFrmTeAddC(const EntryRequest& request, TDM& dm, Settings& settings, Prompter& prompter,
                       QWidget* parent)
    : QDialog(parent), d_(std::make_unique<Private>(this, request, dm, settings, prompter)) {
    Private& d = *d_;
    setObjectName(QStringLiteral("TFrmTeAddC"));
    setWindowTitle(QStringLiteral(" - Test Data Entry Screen"));
    setModal(true);
    move(request.callerPosition);

    // DbMax is set to 120 before the chart settings are taken from the settings, so they include
    // it.
    d.settings.DbMax = 120;
    d.chartSettings = chartSettingsFrom(d.settings);

    // build creates the form's widgets, which every step below uses.
    d.build(this);
    d.clientName->setText(request.clientName);
    d.id->setVisible(settings.DebugMode);
    d.applyChartSymbols();
    d.captionQuestions();
    const QStringList typeCaptions(d.settings.TestTypes.begin(), d.settings.TestTypes.end());
    FillCodeCombo(d.testType, testTypes(typeCaptions));
    // The code lists show their longest caption whole ("Yearly test", "Free field (VROA)").
    for (QComboBox* codes : {d.testType, d.stimulus}) {
        codes->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        codes->setMinimumWidth(codes->sizeHint().width());
    }
    d.fillLookups();
    d.setTabOrder();

    // The draft is opened and shown before the controls are connected, so filling them reaches no
    // handler.
    d.openRow();
    d.showRow();
    d.connectControls();

    d.pages->setCurrentIndex(0);
    // Only Change mode reopens the page used last; Add and View start on the first page.
    if (d.mode == EntryMode::Change)
        d.pages->setCurrentIndex(rememberedPage());
    // View mode disables every page and the header fields, hides Save and renames Cancel to Exit.
    if (d.isView()) {
        d.save->hide();
        d.cancel->setText(QStringLiteral("Exit"));
        for (int i = 0; i < d.pages->count(); ++i)
            d.pages->widget(i)->setEnabled(false);
        for (QWidget* header : {static_cast<QWidget*>(d.date), static_cast<QWidget*>(d.tester),
                                static_cast<QWidget*>(d.site), static_cast<QWidget*>(d.approval)})
            header->setEnabled(false);
    }
}

TFrmTeAddC::~TFrmTeAddC() {
    // A window destroyed while still active abandons its draft, so no opened draft is left behind.
    if (d_->active)
        d_->cancelRow();
}

EntryMode TFrmTeAddC::mode() const {
    return d_->mode;
}

bool TFrmTeAddC::isActive() const {
    return d_->active;
}

bool TFrmTeAddC::transferred() const {
    return d_->transferred;
}

bool TFrmTeAddC::importFile(const QString& path) {
    return d_->importFile(path);
}

int TFrmTeAddC::lastPage() {
    return rememberedPage();
}

void TFrmTeAddC::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // activate runs on the first show only; showing the window again does not take a new snapshot.
    if (!d_->activated) {
        d_->activated = true;
        d_->activate();
    }
}

// Escape would throw away a whole test without a question; only the buttons and the close box
// end the window.
void TFrmTeAddC::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The close box asks as Cancel does before a typed new test is thrown away.
void TFrmTeAddC::reject() {
    // The close box asks only for an active new test where anythingTyped finds a change. A window
    // that has already saved or cancelled is no longer active and closes without touching the
    // draft.
    if (d_->active && d_->isNew() && d_->anythingTyped() &&
        !d_->prompter.confirm(QStringLiteral("Are you sure ?") + u'\n', PromptIcon::Question))
        return;
    if (d_->active) {
        d_->settings.EntryMode = QStringLiteral(" ");
        d_->cancelRow();
    }
    QDialog::reject();
}

} // namespace zentora::gui
