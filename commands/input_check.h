#pragma once

#include <QString>

// An input checked as the window's Send checks it: cleaned, then accepted by the catalogue, or
// by Debug mode, within the length limit.
struct InputCheck {
    QString to_send; // the cleaned command; empty when refused
    QString refusal; // the operator's message when refused, empty otherwise
    bool accepted() const { return refusal.isEmpty(); }
};

InputCheck check_input(const QString& entered, bool debug);
