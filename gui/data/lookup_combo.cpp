/*
 * Keeps the combo's value in value_, apart from its current index. Typing, picking from the list
 * and setValue each write value_ and the line edit. When the model resets or gets rows, value_ is
 * put back into the box, so the model cannot change what the box shows. given_ holds the value
 * last set from outside. In pick-only mode, finishing an edit reverts to given_ any value that is
 * not blank, not unchanged and not listed.
 */
#include "gui/data/lookup_combo.h"

#include <QCompleter>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

namespace zentora::gui {

LookupCombo::LookupCombo(DataTable& table, std::vector<TableColumn> columns, QWidget* parent)
    : QComboBox(parent), model_(new TableModel(table, std::move(columns), this)) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setModel(model_);
    setModelColumn(0);
    auto* view = new QTableView(this);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setShowGrid(false);
    view->setMinimumWidth(320);
    setView(view);
    completer()->setCaseSensitivity(Qt::CaseInsensitive);
    completer()->setCompletionMode(QCompleter::InlineCompletion);
    // Starts with no item chosen, so the box is blank instead of showing the first row.
    setCurrentIndex(-1);
    connect(lineEdit(), &QLineEdit::textEdited, this, &LookupCombo::typed);
    connect(lineEdit(), &QLineEdit::editingFinished, this, &LookupCombo::finishTyping);
    connect(this, qOverload<int>(&QComboBox::activated), this, &LookupCombo::picked);
    // A table change resets the model and with it the box: keep what the user has.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        setCurrentIndex(-1);
        lineEdit()->setText(value_);
    });
    // The first rows reaching an empty list make the combo select its first item; the box
    // keeps showing the stored value (a blank one included) instead of a value never chosen.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] {
        if (lineEdit()->text() != value_) {
            setCurrentIndex(-1);
            lineEdit()->setText(value_);
        }
    });
}

QString LookupCombo::value() const {
    return value_;
}

void LookupCombo::setValue(const QString& value) {
    value_ = value;
    given_ = value;
    setCurrentIndex(-1);
    lineEdit()->setText(value);
}

void LookupCombo::setMaxLength(int length) {
    lineEdit()->setMaxLength(length);
}

void LookupCombo::showPopup() {
    emit aboutToShowList();
    QComboBox::showPopup();
}

void LookupCombo::typed(const QString& text) {
    // Only edits that change case rewrite the text. setText moves the cursor to the end, so its
    // position is saved and restored to let the user keep typing mid-word.
    if (upperCase_ && text != text.toUpper()) {
        const int at = lineEdit()->cursorPosition();
        lineEdit()->setText(text.toUpper());
        lineEdit()->setCursorPosition(at);
    }
    value_ = lineEdit()->text();
}

void LookupCombo::picked(int index) {
    // The item text is cut to the edit's maximum length, so a longer table value cannot get past
    // what setMaxLength allows.
    value_ = itemText(index).left(lineEdit()->maxLength());
    lineEdit()->setText(value_);
}

bool LookupCombo::listed(const QString& value) const {
    for (int row = 0; row < model_->rowCount(); ++row)
        if (itemText(row).compare(value, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void LookupCombo::finishTyping() {
    value_ = lineEdit()->text();
    if (!pickOnly_ || value_.trimmed().isEmpty() || value_ == given_)
        return;
    // All rows are fetched first, because listed only walks the rows the model has loaded so far.
    while (model_->canFetchMore({}))
        model_->fetchMore({});
    if (!listed(value_)) {
        value_ = given_;
        lineEdit()->setText(value_);
    }
}

} // namespace zentora::gui
