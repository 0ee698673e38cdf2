#pragma once
// "Extract Assets...": writes the selected assets unconverted into a folder that the user
// picks: one ".asset" record per asset (its identifiers, sizes, references, names and its
// instance, relocation and import data) and a copy of its cdata file beside it.

#include <span>
#include <string>
#include <string_view>

#include "ExtractSources.h"

namespace velquin {

// The record's file name for a list item text: every ":" replaced by ".", then ".asset"
// (Texture:ui_button gives Texture.ui_button.asset).
std::string AssetRecordName(std::string_view itemText);

// Runs the whole command over `selected` (the selected list items, in list order): asks for
// the folder, reports progress, asks before replacing a record or a cdata copy and reports a
// failure through `host`, which ends the run at the failing asset. Nothing is written when the
// folder question is cancelled. Only settings.ExtractDirectory is read and updated.
void ExtractAssets(const ManifestState& state, std::span<const TAssetIndex* const> selected,
                   TExtractSettings& settings, Host& host);

}  // namespace velquin
