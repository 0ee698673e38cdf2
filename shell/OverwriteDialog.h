#pragma once
// The overwrite question's dialog; the rule of when to ask lives in velquin::Host::OverwritePrompt.

#include <filesystem>

class QWidget;

// Modal confirmation titled "Confirm": "<file>" already exists. Overwrite? with Yes (the
// default), No, No to All and Yes to All. Gives the answer as velquin::Host::Answer numbers;
// Escape and the close button answer No. The file name is shown as plain text.
int ShowOverwriteQuestion(QWidget* parent, const std::filesystem::path& fileName);
