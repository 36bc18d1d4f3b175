/*
 * Builds the widgets of a lookup window into a host from a LookupShape. The left column is a bold
 * title over a stacked widget whose first page is the data grid and whose second is the edit
 * panel. The right panel holds the search field, the action buttons, optional default boxes, a
 * hidden progress gauge and the exit button. Each edit field of the shape becomes one editor, kept
 * by field in lines or checks or in the single tag, owner or titleChoice member. Every widget is
 * parented to the host or one of its panels, so Qt deletes them with the host.
 */
#include "gui/clients/lookup_form.h"

#include "core/clients/lookup_lists.h"
#include "core/data/data_module.h"
#include "core/data/tag_pictures.h"
#include "gui/data/data_grid.h"
#include "gui/data/lookup_combo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

// Makes a push button with its caption and object name; an & in the caption marks the keyboard
// mnemonic letter.
QPushButton* Button(const char* caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Builds an object name from a prefix and a field name: lower-case the field, raise its first
// letter, drop underscores. For example, "Edt" with "LAST_NAME" goes "last_name", then
// "Last_name", and gives "EdtLastname".
QString FieldName(const char* prefix, const QString& field) {
    QString name = field.toLower();
    name[0] = name[0].toUpper();
    return QLatin1String(prefix) + name.remove(u'_');
}

} // namespace

void LookupForm::build(QWidget* host, const LookupShape& shape, TDM& dm) {
    auto* outer = new QHBoxLayout(host);

    auto* left = new QVBoxLayout;
    title = new QLabel(shape.listTitle, host);
    title->setObjectName(QStringLiteral("LblTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    // The title is drawn 1.2 times the host font's point size.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    title->setFont(titleFont);
    left->addWidget(title);
    pages = new QStackedWidget(host);
    pages->setObjectName(QStringLiteral("PagesGrid"));
    grid = new DataGrid(pages);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setAccessibleName(shape.listTitle);
    // The grid is page 0 of pages; the edit panel is added as page 1 after its fields are built.
    pages->addWidget(grid);

    // The edit panel takes the grid's place while a row is open.
    editPanel = new QGroupBox(shape.panelTitle, pages);
    editPanel->setObjectName(QStringLiteral("PanelEdit"));
    auto* form = new QFormLayout(editPanel);
    // The editors are made in the shape's order, which is also the row order of the form.
    for (const LookupEditField& f : shape.editFields) {
        QWidget* widget = nullptr;
        switch (f.editor) {
        case LookupEditor::Text:
        case LookupEditor::UpperText: {
            auto* line = new QLineEdit(editPanel);
            line->setObjectName(FieldName("Edt", f.field));
            // A maxLength of zero or less leaves the line edit's own limit in place.
            if (f.maxLength > 0)
                line->setMaxLength(f.maxLength);
            // The width is the field's length in average characters, clamped to 12..42. A
            // maxLength of 5 or 0 gives 12 characters, 30 gives 30, and 60 gives 42.
            line->setMinimumWidth(line->fontMetrics().averageCharWidth() *
                                  std::min(std::max(f.maxLength, 12), 42));
            // Text and UpperText both land here; the window keeps the UpperText lines in upper
            // case.
            lines[f.field] = line;
            widget = line;
            break;
        }
        // A check box carries its own label, so it is added with an empty row label. The continue
        // skips the shared addRow below, which would add it a second time, so firstField is set
        // here as well.
        case LookupEditor::Check: {
            auto* check = new QCheckBox(f.label, editPanel);
            check->setObjectName(FieldName("Chk", f.field));
            checks[f.field] = check;
            form->addRow(QString(), check);
            if (!firstField)
                firstField = check;
            continue;
        }
        // There is one tag combo per form; a second PictureTag field would replace the tag and
        // tagPicture pointers.
        case LookupEditor::PictureTag: {
            tag = new QComboBox(editPanel);
            tag->setObjectName(QStringLiteral("CboTag"));
            tagPicture = new QLabel(editPanel);
            tagPicture->setObjectName(QStringLiteral("ImgTag"));
            tagPicture->setFixedSize(20, 20);
            auto* row = new QWidget(editPanel);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->addWidget(tag);
            rowLayout->addWidget(tagPicture);
            // Only the sites list shows the favourites note beside the tag.
            if (shape.kind == LookupKind::Sites)
                rowLayout->addWidget(new QLabel(QStringLiteral("To mark your favorites"), row));
            rowLayout->addStretch();
            widget = row;
            break;
        }
        // A combo over the tester table shows each tester's name and a picture drawn from that
        // row's TAG number.
        case LookupEditor::TesterPick: {
            TableColumn tagColumn{fields::tester::TAG, QStringLiteral("Tag"),
                                  TableColumn::Kind::Picture};
            tagColumn.picture = [](const DataTable& t) {
                return QVariant(QPixmap::fromImage(TagPicture(int(t.number(fields::tester::TAG)))));
            };
            owner = new LookupCombo(
                dm.TableTester,
                {TableColumn{fields::tester::NAME, QStringLiteral("Name")}, tagColumn}, editPanel);
            owner->setObjectName(QStringLiteral("CboOwner"));
            owner->setPickOnly(true);
            if (f.maxLength > 0)
                owner->setMaxLength(f.maxLength);
            widget = owner;
            break;
        }
        // An editable combo offers the field's suggestions. NoInsert keeps typed text out of the
        // list, so the text stays only in the edit line.
        case LookupEditor::Suggestions: {
            titleChoice = new QComboBox(editPanel);
            titleChoice->setObjectName(QStringLiteral("CboTitle"));
            titleChoice->setEditable(true);
            titleChoice->setInsertPolicy(QComboBox::NoInsert);
            titleChoice->addItems(f.suggestions);
            if (f.maxLength > 0)
                titleChoice->lineEdit()->setMaxLength(f.maxLength);
            widget = titleChoice;
            break;
        }
        }
        // firstField is the first editor in shape order; the window gives it the focus when the
        // edit panel opens.
        if (!firstField)
            firstField = widget;
        form->addRow(f.label, widget);
    }
    save = Button("&Save ", "BtnSave", editPanel);
    cancel = Button("&Cancel", "BtnCancel", editPanel);
    auto* editButtons = new QHBoxLayout;
    editButtons->addStretch();
    editButtons->addWidget(save);
    editButtons->addWidget(cancel);
    form->addRow(editButtons);
    // The panel, with its Save and Cancel row at the foot, becomes page 1.
    pages->addWidget(editPanel);
    left->addWidget(pages, 1);
    // The stretch of 1 gives all extra width to the left column, so the right panel keeps its size
    // hint.
    outer->addLayout(left, 1);

    rightPanel = new QWidget(host);
    rightPanel->setObjectName(QStringLiteral("PanelRight"));
    auto* right = new QVBoxLayout(rightPanel);
    search = new QLineEdit(rightPanel);
    search->setObjectName(QStringLiteral("EdtSearch"));
    // Search text is limited to 30 characters.
    search->setMaxLength(30);
    search->setPlaceholderText(QStringLiteral("Search"));
    searchButton = Button("Search", "BtnSearch", rightPanel);
    // A list that is not searchable shows the search field and button disabled, not hidden.
    search->setEnabled(shape.searchable);
    searchButton->setEnabled(shape.searchable);
    notFound = new QLabel(QStringLiteral("Not Found"), rightPanel);
    notFound->setObjectName(QStringLiteral("LblNotFound"));
    notFound->setStyleSheet(QStringLiteral("color: red;"));
    notFound->hide();
    {
        // Showing the note moves nothing else.
        QSizePolicy policy = notFound->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        notFound->setSizePolicy(policy);
    }
    right->addWidget(search);
    right->addWidget(notFound);
    right->addWidget(searchButton);
    right->addSpacing(8);
    add = Button("&Add", "BtnAdd", rightPanel);
    edit = Button("&Edit", "BtnEdit", rightPanel);
    del = Button("&Del / Undel", "BtnDel", rightPanel);
    // Add, Edit and Del exist on every list. Print and the default box are optional, and their
    // pointers stay null when absent.
    for (QPushButton* b : {add, edit, del})
        right->addWidget(b);
    if (shape.printsGroupList) {
        print = Button("&Print  ", "BtnPrint", rightPanel);
        right->addWidget(print);
    }
    // The first caption titles the group box, and the first box sits in an unlabelled row.
    // Captions {"Default", "City", "Code"} give one unlabelled box and boxes labelled "City" and
    // "Code". Captions past the third are ignored, matching the three slots of defaults.
    if (!shape.defaultCaptions.isEmpty()) {
        defaultBox = new QGroupBox(shape.defaultCaptions.front(), rightPanel);
        defaultBox->setObjectName(QStringLiteral("GrpDefault"));
        auto* defaultsLayout = new QFormLayout(defaultBox);
        for (qsizetype i = 0; i < shape.defaultCaptions.size() && i < 3; ++i) {
            auto* box = new QLineEdit(defaultBox);
            box->setObjectName(QStringLiteral("EdtDefault%1").arg(i + 1));
            box->setReadOnly(true);
            // The boxes are read-only and never take focus; only Set Default changes what they
            // show.
            box->setFocusPolicy(Qt::NoFocus);
            box->setAccessibleName(shape.defaultCaptions[i]);
            defaults[std::size_t(i)] = box;
            if (i == 0)
                defaultsLayout->addRow(box);
            else
                defaultsLayout->addRow(shape.defaultCaptions[i], box);
        }
        setDefault = Button("Set Default", "BtnSetDefault", defaultBox);
        defaultsLayout->addRow(setDefault);
        right->addWidget(defaultBox);
    }
    right->addStretch();
    // The gauge runs 0..100 and stays hidden until the window shows progress while exiting.
    gauge = new QProgressBar(rightPanel);
    gauge->setObjectName(QStringLiteral("Gauge"));
    gauge->setRange(0, 100);
    gauge->hide();
    right->addWidget(gauge);
    // Exit sits at the bottom, below the stretch.
    exit = Button("E&xit  ", "BtnExit", rightPanel);
    right->addWidget(exit);
    outer->addWidget(rightPanel);
}

} // namespace zentora::gui
