/*
 * Shared pieces of the transfer windows: a grid of result labels indexed by slot, and one warning
 * box that each new problem replaces.
 */
#include "gui/transfer/transfer_widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>

namespace zentora::gui {

std::array<QLabel*, kSlotCount> addResultRows(QGridLayout* grid, int firstRow,
                                              Conduction conduction, QWidget* parent) {
    std::array<QLabel*, kSlotCount> labels{};
    const bool bone = conduction == Conduction::Bone;
    const QString kind = bone ? QStringLiteral("bone") : QStringLiteral("air");
    for (const Ear ear : {Ear::Left, Ear::Right}) {
        const bool left = ear == Ear::Left;
        const int row = firstRow + (left ? 0 : 1);
        grid->addWidget(new QLabel(left ? QStringLiteral("Left") : QStringLiteral("Right"), parent),
                        row, 0);
        for (int f = 0; f < kEarFrequencyCount; ++f) {
            // Bone has no 125 or 8000 Hz labels, so those slots stay null and callers must check
            // for null.
            if (bone && (f == F125 || f == F8000))
                continue;
            auto* label = new QLabel(parent);
            label->setObjectName(kind + (left ? QStringLiteral("Left") : QStringLiteral("Right")) +
                                 QString::number(kFrequencyHz[f]));
            label->setMinimumWidth(32);
            label->setAlignment(Qt::AlignCenter);
            label->setFrameShape(QFrame::Panel);
            label->setFrameShadow(QFrame::Sunken);
            grid->addWidget(label, row, f + 1);
            // slotIndex decides where each ear and frequency lands in the returned array.
            labels[slotIndex(ear, f)] = label;
        }
    }
    return labels;
}

QMessageBox* showProblem(QWidget* parent, QMessageBox* previous, const QString& title,
                         const QString& text) {
    // The box from the previous call is deleted, so at most one problem box is open; deleting a
    // null pointer does nothing.
    delete previous;
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("problemBox"));
    // The box is not deleted when closed, so the pointer stays valid after OK until the next call
    // replaces it.
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    // open() shows the box window-modal and returns at once, so the caller goes on running.
    box->open();
    return box;
}

} // namespace zentora::gui
