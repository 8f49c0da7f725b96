#pragma once

#include <QString>

// The read timeout in whole seconds: the fraction of the slider's value is dropped.
int whole_seconds(double timeout_s);

// "timeout 3s" for 3.8.
QString timeout_label(double timeout_s);

// "wait 0.2s" for 0.25: one decimal from the exact binary value, ties to even.
QString wait_label(double wait_s);
