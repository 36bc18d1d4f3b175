#pragma once

#include "core/data/table_model.h"

#include <QComboBox>

namespace zentora::gui {

// A drop-down over a lookup table: the list shows the table's columns with their titles, the
// box holds the first column's value. Free text is allowed unless the combo is pick-only, where
// only an empty value, a listed value or the value it was given may stay.
class LookupCombo : public QComboBox {
    Q_OBJECT
public:
    LookupCombo(DataTable& table, std::vector<TableColumn> columns, QWidget* parent = nullptr);

    QString value() const;
    void setValue(const QString& value);
    void setMaxLength(int length);
    void setPickOnly(bool pickOnly) { pickOnly_ = pickOnly; }
    // Upper case as typed.
    void setUpperCase(bool upper) { upperCase_ = upper; }
    TableModel* tableModel() const { return model_; }
    void showPopup() override;

signals:
    void aboutToShowList();

private:
    void typed(const QString& text);
    void picked(int index);
    void finishTyping();
    bool listed(const QString& value) const;

    TableModel* model_;
    QString value_;
    QString given_;
    bool pickOnly_ = false;
    bool upperCase_ = false;
};

} // namespace zentora::gui
