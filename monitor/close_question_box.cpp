/*
 * Holds back a window's close until the operator has answered a question, without blocking the
 * caller. The return value says whether the close was refused, and the answer arrives later
 * through the box's finished signal.
 */
#include "monitor/close_question_box.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>

bool close_waits_for_answer(QWidget& window, QCloseEvent& event, const QString& heading,
                            const QString& question)
{
    // Only an event from the window system is spontaneous. The window.close() below sends one that
    // is not, so the confirmed close passes here without a second question.
    if (!event.spontaneous() || question.isEmpty())
        return false;
    event.ignore();
    const QString name = QStringLiteral("close_question");
    // One answered already goes a moment later.
    for (QMessageBox* asked : window.findChildren<QMessageBox*>(name, Qt::FindDirectChildrenOnly))
        if (asked->isVisible()) {
            asked->raise();
            asked->activateWindow();
            return true;
        }
    auto* box = new QMessageBox(QMessageBox::Warning, window.windowTitle(), heading,
                                QMessageBox::NoButton, &window);
    box->setObjectName(name);
    // The box outlives this call, so it deletes itself once closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(question);
    QPushButton* close_button = box->addButton(QStringLiteral("Close"), QMessageBox::AcceptRole);
    close_button->setObjectName(QStringLiteral("close_button"));
    QPushButton* keep_button = box->addButton(QStringLiteral("Keep Open"), QMessageBox::RejectRole);
    keep_button->setObjectName(QStringLiteral("keep_open_button"));
    box->setDefaultButton(keep_button);
    // Dismissing the box by Escape counts as Keep Open, so only a press of Close ends the window.
    box->setEscapeButton(keep_button);
    QObject::connect(box, &QMessageBox::finished, &window, [&window, box, close_button] {
        if (box->clickedButton() == close_button)
            window.close();
    });
    box->open();
    return true;
}
