// Opening a manifest, the asset list filter, the list selection and the information texts.

#include "Unit_Velquin.h"

void TForm1::OpenManifest(const std::filesystem::path& fileName) { (void)fileName; }

void TForm1::SetFilter() {}

void TForm1::CheckBoxCaseClick() {}

void TForm1::CheckBoxFullAssetsOnlyClick() {}

void TForm1::CheckBoxOriginalSortingClick() {}

void TForm1::ListBox1Click() {}

void TForm1::ListBox1DblClick() {}

void TForm1::ClickTimerTimer() {}
