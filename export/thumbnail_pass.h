// A render of the current settings into a settings file's thumbnail, for
// the preset-folder conversion when no dialog preview is there to take it
// from.
#pragma once

struct ExportContext;
struct SettingsThumbnail;

// Renders the current settings (the longer side 128 pixels) and puts the
// picture into the thumbnail. The render is a job of its own: the settings,
// the host's rectangles and the shell's job are not touched. False when it
// could not be rendered.
bool RenderSettingsThumbnail(const ExportContext* context, SettingsThumbnail* thumbnail);
