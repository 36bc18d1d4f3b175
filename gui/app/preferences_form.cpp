/*
 * Builds every widget of the preferences window onto a host widget and records them in the
 * PreferencesForm fields. It first makes one line edit per text binding and one check box per flag
 * binding, kept in the `texts` and `flags` maps by control name. It then lays out nine tab pages,
 * each inside a scroll area, that only place those bound widgets and add the other named widgets
 * the window works with. A hidden progress bar and the Save and Cancel buttons go underneath.
 * `build` must run before `text` or `flag` is used, and each page needs the maps already filled.
 */
#include "gui/app/preferences_form.h"

#include "core/app/preferences.h"
#include "core/audiometry/test_codes.h"
#include "core/clients/client_codes.h"
#include "gui/clients/read_only_audiogram.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

// Object names, row labels and binding names are written as C string literals, so they are turned
// into QString as Latin-1 in one place.
QString latin(const char* text) {
    return QString::fromLatin1(text);
}

// Sets the object name and hands the same pointer back, so one expression can create, name and
// store a widget. The name also lets `findChild` locate it later.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(latin(name));
    return widget;
}

// A plain label owned by `parent`; the layout it is added to only places it.
QLabel* caption(const QString& text, QWidget* parent) {
    return new QLabel(text, parent);
}

// Long explanations wrap to the width their layout gives them instead of widening the page.
QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A page that scrolls when the screen is too small for it.
QWidget* addPage(QTabWidget* pages, const char* name, const QString& title,
                 QWidget** inner = nullptr) {
    // The tab itself holds the scroll area, not the page. Its name is the page name plus "Scroll",
    // and a lookup of a tab by name has to use that name, as the window does with
    // "PageAudiogramScroll".
    auto* scroll = new QScrollArea(pages);
    scroll->setObjectName(latin(name) + QStringLiteral("Scroll"));
    // A resizable widget stretches the page to the viewport, so scroll bars appear only when the
    // viewport is smaller than the page's size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    page->setObjectName(latin(name));
    // Without auto fill, a Window colour set later on the page's palette would not be painted.
    page->setAutoFillBackground(true);
    scroll->setWidget(page);
    pages->addTab(scroll, title);
    // Only callers that must recognise the page again later pass `inner`; here that is the Options
    // and Export pages, which get their own background colour.
    if (inner)
        *inner = page;
    return page;
}

} // namespace

// Returns nullptr when no binding created a box of that name.
QLineEdit* PreferencesForm::text(const QString& control) const {
    const auto it = texts.find(control);
    return it == texts.end() ? nullptr : it->second;
}

// Same lookup for check boxes; nullptr when the name is not among the flag bindings.
QCheckBox* PreferencesForm::flag(const QString& control) const {
    const auto it = flags.find(control);
    return it == flags.end() ? nullptr : it->second;
}

void PreferencesForm::build(QWidget* host) {
    // Every bound box and check box first, so the pages below only place them.
    for (const auto& binding : PreferenceTexts()) {
        auto* box = new QLineEdit(host);
        box->setObjectName(binding.control);
        // A length of zero or less leaves the box without a limit of its own.
        if (binding.boxLength > 0)
            box->setMaxLength(binding.boxLength);
        box->setReadOnly(binding.readOnly);
        // Fixed names look fixed.
        box->setEnabled(!binding.readOnly);
        // If two bindings share a control name, the later box replaces the earlier one in the map.
        // The earlier box stays a child of `host` but can no longer be reached through `text`.
        texts[binding.control] = box;
    }
    for (const auto& binding : PreferenceFlags()) {
        auto* check = new QCheckBox(host);
        check->setObjectName(binding.control);
        flags[binding.control] = check;
    }
    // Looks up a check box made above and gives it its caption. The name must be one of the flag
    // bindings' controls, because the returned pointer is used without a check.
    auto check = [this](const char* name, const QString& text) {
        QCheckBox* box = flag(latin(name));
        box->setText(text);
        return box;
    };
    // Fetches a bound text box made above; the page only places it.
    auto box = [this](const char* name) { return text(latin(name)); };

    // The pages take all spare height (stretch 1); the button row below keeps its natural height.
    auto* layout = new QVBoxLayout(host);
    pages = named(new QTabWidget(host), "PageControl");
    // Every page's tab in view: the window is as wide as the tab row.
    pages->setUsesScrollButtons(false);
    layout->addWidget(pages, 1);

    // --- "Options "
    QWidget* options = addPage(pages, "PageOptions", QStringLiteral("Options "), &optionsPanel);
    {
        // General group at cell (0,0), password and window groups stacked at (0,1), and the import
        // group across both columns of row 1. Row 2 stretches so the groups stay at the top.
        auto* grid = new QGridLayout(options);
        auto* general = new QGroupBox(options);
        auto* form = new QFormLayout(general);
        backupDrive = named(new QComboBox(general), "CmbBackupDrive");
        // Editable, so a path that is not in the list can be typed. The typed text is capped at
        // the same `kBackupPathLength` that saving cuts it to.
        backupDrive->setEditable(true);
        backupDrive->addItems(BackupDriveItems());
        backupDrive->lineEdit()->setMaxLength(kBackupPathLength);
        // Keeps the combo at least 12 characters wide even when every offered item is shorter.
        backupDrive->setMinimumContentsLength(12);
        backupFolder =
            named(new QPushButton(QStringLiteral("Folder..."), general), "BtnBackupFolder");
        backupFolder->setToolTip(QStringLiteral("Choose a backup folder on this computer"));
        auto* backupRow = new QHBoxLayout;
        backupRow->addWidget(backupDrive, 1);
        backupRow->addWidget(backupFolder);
        form->addRow(QStringLiteral("Default Backup Drive"), backupRow);
        // Starts empty; the window writes the local folder the drive text resolves to.
        backupFolderShown = named(note(QString(), general), "LblBackupFolder");
        form->addRow(QString(), backupFolderShown);

        dateFormat = named(new QComboBox(general), "CmbDateFormat");
        dateFormat->addItems(DateFormatCaptions());
        // Shows the format value that belongs to the chosen caption. The window updates it
        // whenever the selection changes.
        dateFormatValue = named(new QLabel(general), "LblDateFormatValue");
        auto* dateRow = new QHBoxLayout;
        dateRow->addWidget(dateFormat, 1);
        dateRow->addWidget(dateFormatValue);
        form->addRow(QStringLiteral("Date Format"), dateRow);

        colourScheme = named(new QComboBox(general), "CmbColourScheme");
        // Captions are added in `ColourSchemes` order, so combo index i stands for scheme number i
        // + 1.
        for (const auto& scheme : ColourSchemes())
            colourScheme->addItem(scheme.caption);
        form->addRow(QStringLiteral("Colour Scheme"), colourScheme);

        configureSpelling =
            named(new QPushButton(QStringLiteral("Configure"), general), "BtnConfigure");
        auto* spellRow = new QHBoxLayout;
        spellRow->addWidget(check("ChkLiveSpell", QStringLiteral("Live spell")));
        spellRow->addWidget(configureSpelling);
        spellRow->addStretch();
        form->addRow(spellRow);
        auto* logRow = new QHBoxLayout;
        logRow->addWidget(check("ChkSessionLog", QStringLiteral("Session Log")));
        logRow->addWidget(check("ChkDebugMode", QStringLiteral("Debug Mode")));
        logRow->addStretch();
        form->addRow(logRow);
        grid->addWidget(general, 0, 0);

        auto* side = new QVBoxLayout;
        auto* passwords = new QGroupBox(options);
        auto* passwordsLayout = new QVBoxLayout(passwords);
        passwordsLayout->addWidget(check("ChkUsePasswords", QStringLiteral("Use Passwords      ")));
        // The panel groups the two password boxes and the Change button, so the window can hide
        // them together when passwords are not used.
        passwordPanel = named(new QWidget(passwords), "PnlPasswords");
        auto* pwForm = new QFormLayout(passwordPanel);
        pwForm->setContentsMargins(0, 0, 0, 0);
        masterPassword = named(new QLineEdit(passwordPanel), "EdtMasterPassword");
        userPassword = named(new QLineEdit(passwordPanel), "EdtUserPassword");
        // Both boxes only show a mask of the stored passwords. They cannot be edited or focused,
        // so passwords change only through the Change button.
        for (QLineEdit* pw : {masterPassword, userPassword}) {
            pw->setReadOnly(true);
            pw->setEchoMode(QLineEdit::Password);
            pw->setFocusPolicy(Qt::NoFocus);
        }
        pwForm->addRow(QStringLiteral("Master"), masterPassword);
        pwForm->addRow(QStringLiteral("User"), userPassword);
        changePasswords =
            named(new QPushButton(QStringLiteral("Change"), passwordPanel), "BtnChangePasswords");
        pwForm->addRow(QString(), changePasswords);
        passwordsLayout->addWidget(passwordPanel);
        side->addWidget(passwords);

        auto* windows = new QGroupBox(options);
        auto* windowsLayout = new QVBoxLayout(windows);
        reset = named(new QPushButton(QStringLiteral("Reset"), windows), "BtnReset");
        auto* resetRow = new QHBoxLayout;
        resetRow->addWidget(reset);
        resetRow->addWidget(note(QStringLiteral("Reset all window size to default"), windows), 1);
        windowsLayout->addLayout(resetRow);
        // Empty until a reset succeeds.
        resetDone = named(note(QString(), windows), "LblResetDone");
        windowsLayout->addWidget(resetDone);
        side->addWidget(windows);
        side->addStretch();
        grid->addLayout(side, 0, 1);

        auto* import = new QGroupBox(QStringLiteral("Audiogram file import"), options);
        auto* importLayout = new QGridLayout(import);
        xmlPathButton =
            named(new QPushButton(QStringLiteral("File location"), import), "BtnXmlPath");
        importLayout->addWidget(xmlPathButton, 0, 0);
        // The bound box shares row 0 with the button that fills it; the explanation spans both
        // columns of row 1.
        importLayout->addWidget(box("EdtXmlPath"), 0, 1);
        importLayout->addWidget(
            note(QStringLiteral("Folder of the audiogram files to import. If empty, the program "
                                "folder is used. Supported: Aurical,  Affinity, Medrx"),
                 import),
            1, 0, 1, 2);
        grid->addWidget(import, 1, 0, 1, 2);
        grid->setRowStretch(2, 1);
    }

    // --- "Practice Details "
    QWidget* practice = addPage(pages, "PagePractice", QStringLiteral("Practice Details "));
    {
        auto* outer = new QVBoxLayout(practice);
        outer->addWidget(
            note(QStringLiteral("This information will appear on your audiograms and reports"),
                 practice));
        auto* form = new QFormLayout;
        // Each pair holds a row label and the name of its bound box. The loop only places boxes
        // that already exist.
        const std::pair<const char*, const char*> rows[] = {{"Business Name", "EdtLicencee"},
                                                            {"Street 1", "EdtStreet1"},
                                                            {"Street 2", "EdtStreet2"},
                                                            {"Suburb", "EdtCity"},
                                                            {"Postcode", "EdtZip"},
                                                            {"Telephone", "EdtTel"},
                                                            {"Fax", "EdtFax"},
                                                            {"ABN", "EdtABN"},
                                                            {"Email", "EdtEmail"}};
        for (const auto& [label, name] : rows)
            form->addRow(latin(label), box(name));
        // This label shows the chosen report font's name, and the window draws it in that font.
        headerFont = named(new QLabel(QStringLiteral("Header Font"), practice), "LblHeaderFont");
        fontButton = named(new QPushButton(QStringLiteral("Font"), practice), "BtnFont");
        auto* fontRow = new QHBoxLayout;
        fontRow->addWidget(headerFont, 1);
        fontRow->addWidget(fontButton);
        form->addRow(QStringLiteral("Header Font"), fontRow);
        form->addRow(check("ChkNameUpper", QStringLiteral("Trade name in Uppercase")));
        form->addRow(check("ChkNameBold", QStringLiteral("Trade name in bold")));
        outer->addLayout(form);
        outer->addStretch();
    }

    // --- "Client Data  "
    QWidget* client = addPage(pages, "PageClient", QStringLiteral("Client Data  "));
    {
        auto* grid = new QGridLayout(client);
        auto* status = new QGroupBox(QStringLiteral("Status"), client);
        auto* statusGrid = new QGridLayout(status);
        // One row per status code. Box i (counting from 0) is named EdtStatus{i+1}, so the first
        // code pairs with EdtStatus1.
        const auto& codes = ClientStatusCodes();
        for (std::size_t i = 0; i < codes.size(); ++i) {
            statusGrid->addWidget(caption(codes[i].code, status), int(i), 0);
            statusGrid->addWidget(text(QStringLiteral("EdtStatus%1").arg(i + 1)), int(i), 1);
        }
        defaultStatus = named(new QComboBox(status), "CmbDefaultStatus");
        defaultStatus->addItems(DefaultStatusItems());
        auto* statusForm = new QFormLayout;
        statusForm->addRow(QStringLiteral("Default Status"), defaultStatus);
        statusForm->addRow(
            check("ChkStatusCompulsory", QStringLiteral("Make entry of Status compulsory")));
        statusForm->addRow(check("ChkUpperNam", QStringLiteral("Save Employee name in Uppercase")));
        // The default and compulsory settings go in the row after the last code row and span both
        // columns.
        statusGrid->addLayout(statusForm, int(codes.size()), 0, 1, 2);
        // The status group fills two rows of the page grid on the left. The type group takes (0,1)
        // and the client questions take (1,1).
        grid->addWidget(status, 0, 0, 2, 1);

        auto* types = new QGroupBox(QStringLiteral("Client Type"), client);
        auto* typeGrid = new QGridLayout(types);
        // The same code list gives both the caption rows and the items of the default-type combo,
        // so every default offered has a row.
        const QStringList typeCodes = ClientTypeCodes();
        for (int i = 0; i < typeCodes.size(); ++i) {
            typeGrid->addWidget(caption(typeCodes.at(i), types), i, 0);
            typeGrid->addWidget(text(QStringLiteral("EdtType%1").arg(i + 1)), i, 1);
        }
        defaultType = named(new QComboBox(types), "CmbDefaultType");
        defaultType->addItems(typeCodes);
        auto* typeForm = new QFormLayout;
        typeForm->addRow(QStringLiteral("Default type"), defaultType);
        typeForm->addRow(
            check("ChkTypeCompulsory", QStringLiteral("Make entry of Client Type compulsory")));
        typeGrid->addLayout(typeForm, int(typeCodes.size()), 0, 1, 2);
        grid->addWidget(types, 0, 1);

        auto* questions = new QGroupBox(QStringLiteral("Additional Client Questions"), client);
        auto* qForm = new QFormLayout(questions);
        // Three question boxes, numbered from 1: EdtQuestion1 to EdtQuestion3.
        for (int i = 1; i <= 3; ++i)
            qForm->addRow(QStringLiteral("Question %1").arg(i),
                          text(QStringLiteral("EdtQuestion%1").arg(i)));
        grid->addWidget(questions, 1, 1);
        grid->setRowStretch(2, 1);
    }

    // --- "Test Data   "
    QWidget* test = addPage(pages, "PageTest", QStringLiteral("Test Data   "));
    {
        auto* grid = new QGridLayout(test);
        auto* typesBox = new QGroupBox(QStringLiteral("Test types"), test);
        auto* typeGrid = new QGridLayout(typesBox);
        // Rows are numbered from 0, while box names count from 1.
        const auto& testCodes = testTypeDefaults();
        for (std::size_t i = 0; i < testCodes.size(); ++i) {
            typeGrid->addWidget(caption(testCodes[i].code, typesBox), int(i), 0);
            QLineEdit* name = text(QStringLiteral("EdtTestType%1").arg(i + 1));
            // Rows whose index is below `kFixedTestTypes` get a disabled box, and the rest stay
            // editable. A value of k makes the first k names read as fixed.
            name->setEnabled(i >= std::size_t(kFixedTestTypes));
            typeGrid->addWidget(name, int(i), 1);
        }
        grid->addWidget(typesBox, 0, 0, 2, 1);

        // The two loss options are bound check boxes. The method combo is kept in `lossMethod`
        // because the window reads its text.
        auto* loss = new QGroupBox(QStringLiteral("Percentage Loss"), test);
        auto* lossLayout = new QVBoxLayout(loss);
        lossLayout->addWidget(check("ChkCalcLoss", QStringLiteral("Calculate Percentage Loss")));
        lossLayout->addWidget(check("ChkPrebya", QStringLiteral("Correct % Loss for age")));
        lossMethod = named(new QComboBox(loss), "CmbLossMethod");
        lossMethod->addItems(LossMethodItems());
        lossLayout->addWidget(lossMethod);
        grid->addWidget(loss, 0, 1);

        auto* questions = new QGroupBox(QStringLiteral("Additional Test Questions"), test);
        auto* qForm = new QFormLayout(questions);
        for (int i = 1; i <= 3; ++i)
            qForm->addRow(QStringLiteral("Question %1").arg(i),
                          text(QStringLiteral("EdtTestQuest%1").arg(i)));
        grid->addWidget(questions, 1, 1);
        grid->setRowStretch(2, 1);
    }

    // --- "Audiogram "
    QWidget* audiogram = addPage(pages, "PageAudiogram", QStringLiteral("Audiogram "));
    {
        auto* grid = new QGridLayout(audiogram);
        // Rows 0 and 1 hold the two captions, so value row i sits at grid row i + 2. The column of
        // recommended values is in column 2.
        auto* normalBox = new QGroupBox(QStringLiteral("Normal values"), audiogram);
        auto* normalGrid = new QGridLayout(normalBox);
        normalGrid->addWidget(
            caption(QStringLiteral("Enter Normal values in 5dB steps"), normalBox), 0, 0, 1, 3);
        normalGrid->addWidget(caption(QStringLiteral("Values recommended by NAL"), normalBox), 1, 1,
                              1, 2, Qt::AlignRight);
        // These boxes are not bindings. The window loads and validates them itself, and `normals`
        // holds them in threshold order.
        for (int i = 0; i < kNormalCount; ++i) {
            auto* edit = new QLineEdit(normalBox);
            edit->setObjectName(QStringLiteral("EdtNormal%1").arg(i + 1));
            edit->setMaxLength(kNormalBoxLength);
            // Wide enough for four zero digits plus 12 pixels of frame and padding.
            edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) +
                                  12);
            // `normals` has 11 slots, so `kNormalCount` must not exceed 11.
            // `NormalThresholdCaptions` and `RecommendedNormals` must have at least that many
            // entries, since they are indexed with the same i.
            normals[std::size_t(i)] = edit;
            normalGrid->addWidget(caption(NormalThresholdCaptions()[std::size_t(i)], normalBox),
                                  i + 2, 0);
            normalGrid->addWidget(edit, i + 2, 1);
            normalGrid->addWidget(
                caption(QString::number(RecommendedNormals()[std::size_t(i)]), normalBox), i + 2, 2,
                Qt::AlignRight);
        }
        normalColour =
            named(new QPushButton(QStringLiteral("Colour"), normalBox), "BtnNormalColour");
        normalColour->setToolTip(QStringLiteral("Colour of the normal area"));
        // The button takes the row after the last value (`kNormalCount + 2`), and the row after it
        // stretches to keep the values together at the top.
        normalGrid->addWidget(normalColour, kNormalCount + 2, 0, 1, 3);
        normalGrid->setRowStretch(kNormalCount + 3, 1);
        grid->addWidget(normalBox, 0, 0, 2, 1);

        // A read-only chart that the window redraws from the normal values while they are being
        // typed.
        sampleChart = named(new ReadOnlyAudiogram(audiogram), "ChartSample");
        grid->addWidget(sampleChart, 0, 1);

        auto* symbols = new QGroupBox(QStringLiteral("Graph symbols"), audiogram);
        auto* symbolGrid = new QGridLayout(symbols);
        // Symbol kinds fill rows 1 to 4 of column 0. Row 0 holds the Left and Right headers over
        // columns 1 and 2.
        const char* const columns[] = {"Air", "Air masked", "Bone", "Bone masked"};
        for (int c = 0; c < 4; ++c)
            symbolGrid->addWidget(caption(latin(columns[c]), symbols), c + 1, 0);
        const char* const left[] = {"EdtMemAL", "EdtMemALM", "EdtMemBL", "EdtMemBLM"};
        const char* const right[] = {"EdtMemAR", "EdtMemARM", "EdtMemBR", "EdtMemBRM"};
        symbolGrid->addWidget(caption(QStringLiteral("Left"), symbols), 0, 1);
        symbolGrid->addWidget(caption(QStringLiteral("Right"), symbols), 0, 2);
        for (int c = 0; c < 4; ++c) {
            symbolGrid->addWidget(box(left[c]), c + 1, 1);
            symbolGrid->addWidget(box(right[c]), c + 1, 2);
        }
        symbolGrid->addWidget(caption(QStringLiteral("Free Field"), symbols), 5, 0);
        symbolGrid->addWidget(box("EdtMemFF"), 5, 1);
        symbolGrid->addWidget(caption(QStringLiteral("Binaural "), symbols), 6, 0);
        symbolGrid->addWidget(box("EdtMemBino"), 6, 1);
        symbolGrid->setRowStretch(7, 1);
        // All ten symbol boxes are limited to three widths of the letter W, enough for a short
        // symbol.
        for (const char* name : {"EdtMemAL", "EdtMemALM", "EdtMemAR", "EdtMemARM", "EdtMemBL",
                                 "EdtMemBLM", "EdtMemBR", "EdtMemBRM", "EdtMemFF", "EdtMemBino"})
            box(name)->setMaximumWidth(box(name)->fontMetrics().horizontalAdvance(u'W') * 3);
        grid->addWidget(symbols, 0, 2);

        auto* print = new QGroupBox(audiogram);
        auto* printForm = new QFormLayout(print);
        printForm->addRow(QStringLiteral("Test Report Title"), box("EdtRepTitle"));
        auto* checks = new QGridLayout;
        checks->addWidget(check("ChkPrintLoss", QStringLiteral("Print Percentage loss")), 0, 0);
        checks->addWidget(check("ChkPrintGraph", QStringLiteral("Print Audiogram")), 1, 0);
        checks->addWidget(check("ChkPrintNormal", QStringLiteral("Print normals")), 2, 0);
        checks->addWidget(check("ChkClientQuestions", QStringLiteral("Print Client qestions")), 0,
                          1);
        checks->addWidget(check("ChkTestQuestions", QStringLiteral("Print Test qestions")), 1, 1);
        printForm->addRow(checks);
        singleGraph =
            named(new QRadioButton(QStringLiteral("Single audiogram"), print), "RbSingleGraph");
        doubleGraph =
            named(new QRadioButton(QStringLiteral("Double audiogram"), print), "RbDoubleGraph");
        auto* graphRow = new QHBoxLayout;
        graphRow->addWidget(singleGraph);
        graphRow->addWidget(doubleGraph);
        graphRow->addWidget(
            note(QStringLiteral("Free field will always print on single audiogram"), print), 1);
        printForm->addRow(graphRow);
        grid->addWidget(print, 1, 1, 1, 2);
        // The chart and print column takes the spare width, so the normal values and symbols keep
        // their natural widths.
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(2, 1);
    }

    // --- "Printing"
    QWidget* printing = addPage(pages, "PagePrinting", QStringLiteral("Printing"));
    {
        auto* outer = new QVBoxLayout(printing);
        outer->addWidget(check("ChkViewReport", QStringLiteral("Pre-view Reports before print")));
        auto* pdf = new QGroupBox(QStringLiteral("pdf files"), printing);
        auto* pdfGrid = new QGridLayout(pdf);
        pdfFolder = named(new QPushButton(QStringLiteral("Change Folder"), pdf), "BtnPdfFolder");
        pdfGrid->addWidget(box("EdtPdfPath"), 0, 0);
        pdfGrid->addWidget(pdfFolder, 0, 1);
        pdfDefault = named(note(QString(), pdf), "LblPdfDefault");
        pdfGrid->addWidget(pdfDefault, 1, 0, 1, 2);
        // This check box is not a flag binding. The window loads and stores it through its own
        // code and uses its toggled signal to show or hide the password row.
        pdfPasswordOn = named(new QCheckBox(QStringLiteral("Password protect the pdf files"), pdf),
                              "ChkPdfPassword");
        pdfGrid->addWidget(pdfPasswordOn, 2, 0, 1, 2);
        pdfPasswordLabel = named(new QLabel(QStringLiteral("Password"), pdf), "LblPdfPassword");
        pdfPassword = named(new QLineEdit(pdf), "EdtPdfPassword");
        // The box is capped at the same length the window cuts the stored password to when it
        // loads.
        pdfPassword->setMaxLength(kPdfPasswordLength);
        pdfPassword->setEchoMode(QLineEdit::Password);
        auto* pwRow = new QHBoxLayout;
        pwRow->addWidget(pdfPasswordLabel);
        pwRow->addWidget(pdfPassword, 1);
        pdfGrid->addLayout(pwRow, 3, 0, 1, 2);
        pdfGrid->addWidget(check("ChkLoadAcrobat", QStringLiteral("Load Acrobat after creating "
                                                                  "pdf file")),
                           4, 0, 1, 2);
        pdfGrid->addWidget(check("ChkPdfSetup", QStringLiteral("View pdf Setup")), 5, 0, 1, 2);
        outer->addWidget(pdf);
        outer->addWidget(
            check("ChkQonRepcard", QStringLiteral("Print Client questions on Report card")));
        outer->addStretch();
    }

    // --- "Signature"
    QWidget* signature = addPage(pages, "PageSignature", QStringLiteral("Signature"));
    {
        auto* outer = new QVBoxLayout(signature);
        outer->addWidget(named(
            note(QStringLiteral(
                     "A tester's signature can be printed on the audiogram report.\n\n"
                     "Scan the signature and save it as a bitmap (.bmp) file in the data folder. "
                     "Name the file exactly as the tester is named in the list of testers, for "
                     "example \"Jane Citizen.bmp\".\n\n"
                     "Crop the picture so that it is four times as wide as it is high (for "
                     "example 400 x 100 pixels).\n\n"
                     "When the report finds a signature file for the tester of the test, it "
                     "prints the signature above the tester's name."),
                 signature),
            "LblSignature"));
        outer->addStretch();
    }

    // --- "Tags         "
    QWidget* tags = addPage(pages, "PageTags", QStringLiteral("Tags         "));
    {
        auto* row = new QHBoxLayout(tags);
        // One group per tag family. Row labels come from `codes`, and box names are `prefix` plus
        // the 1-based row number. With "EdtTag" and the first nine numbers this gives rows 1 to 9
        // and boxes EdtTag1 to EdtTag9. The third family uses all fifteen numbers, EdtOTag1 to
        // EdtOTag15.
        auto family = [&](const QString& title, const char* prefix, const QStringList& codes) {
            auto* group = new QGroupBox(title, tags);
            auto* form = new QFormLayout(group);
            for (int i = 0; i < codes.size(); ++i)
                form->addRow(codes.at(i), text(latin(prefix) + QString::number(i + 1)));
            // Top alignment keeps shorter groups from stretching to the height of the tallest.
            row->addWidget(group, 0, Qt::AlignTop);
        };
        // The numbers 1 to 15 serve as row labels. Client Tags 1 takes only the first nine of
        // them.
        QStringList numbers;
        for (int i = 1; i <= 15; ++i)
            numbers << QString::number(i);
        family(QStringLiteral("Client Tags 1"), "EdtTag", numbers.mid(0, 9));
        family(QStringLiteral("Client Tags 2"), "EdtMarkTag", Tag2Codes());
        family(QStringLiteral("All other Tags"), "EdtOTag", numbers);
    }

    // --- "Export data"
    QWidget* exportPage = addPage(pages, "PageExport", QStringLiteral("Export data"), &exportPanel);
    {
        auto* outer = new QVBoxLayout(exportPage);
        outer->addWidget(check("ChkMDLink", QStringLiteral("Activate Link")));
        outer->addWidget(note(QStringLiteral("Link to the \"Medical Director\" program: new and "
                                             "changed clients are written to its import file."),
                              exportPage));
        mdPathButton = named(new QPushButton(QStringLiteral("Path "), exportPage), "BtnMDPath");
        auto* pathRow = new QHBoxLayout;
        pathRow->addWidget(mdPathButton);
        // The bound path box takes the spare width of its row; the button keeps its natural size.
        pathRow->addWidget(box("EdtMDPath"), 1);
        outer->addLayout(pathRow);
        outer->addWidget(
            note(QStringLiteral("This path is used by the three functions of this page. If "
                                "empty, the program folder is used."),
                 exportPage));
        outer->addWidget(check("ChkSAP", QStringLiteral("Auto-save test data")));
        outer->addStretch();
    }

    // --- buttons under the pages
    auto* bottom = new QHBoxLayout;
    // Hidden, with a range of 0 to 100. The window shows it and reports percentages while a save
    // runs.
    gauge = named(new QProgressBar(host), "Gauge");
    gauge->setRange(0, 100);
    gauge->setValue(0);
    gauge->setVisible(false);
    bottom->addWidget(gauge, 1);
    bottom->addStretch();
    // The ampersand gives Save and Cancel their Alt+S and Alt+C keys.
    save = named(new QPushButton(QStringLiteral("&Save "), host), "BtnSave");
    cancel = named(new QPushButton(QStringLiteral("&Cancel"), host), "BtnCancel");
    bottom->addWidget(save);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);
}

} // namespace zentora::gui
