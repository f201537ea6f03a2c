#pragma once
// Every text the user sees, in one place, exactly as the module's companion has always shown
// it: misspellings and trailing blanks are part of the text and must stay.

#include <string_view>

namespace veldo::msg {

inline constexpr std::string_view kAppTitle = "VELDO PRO VORER RODUVUDEZ";

// MIDI ports.
inline constexpr std::string_view kMidiSystemUnreachable = "The MIDI system cannot be reached";
inline constexpr std::string_view kMidiInOpenFailed = "Open midi device in failed";
inline constexpr std::string_view kMidiInPrepareFailed = "Midi in prepare header failed";
inline constexpr std::string_view kMidiInAddBufferFailed = "Midi in add buffer failed";
inline constexpr std::string_view kMidiInStartFailed = "Midi in start failed";
// The command line's own: an output that cannot be opened, a port that is not there, a file
// kept because --overwrite was not given (each followed by the port or path).
inline constexpr std::string_view kMidiOutOpenFailed = "Open midi device out failed";
inline constexpr std::string_view kNoSuchPort = "No such MIDI port: ";
// VELDO_MIDI_API (or --api) naming no MIDI system we know (the value follows).
inline constexpr std::string_view kUnknownMidiSystem = "Unknown MIDI system (auto, alsa or jack): ";
// The module followed through its ports (the status bar, the Midi Device dialog).
inline constexpr std::string_view kPortSearching = "looking for the module";
inline constexpr std::string_view kPortUnplugged = " (unplugged)";
inline constexpr std::string_view kFindModule = "Find Module";
inline constexpr std::string_view kModuleNotFound = "No module answered on any pair of ports.";
inline constexpr std::string_view kSkippedExisting =
    "The file exists and was kept (--overwrite replaces it): ";

// The transfer engine (warnings unless noted).
inline constexpr std::string_view kUploadEmptyName = "Can't upload empty file";
inline constexpr std::string_view kRequestCanceled = "The request be canceled";
inline constexpr std::string_view kRequestTimeOver =
    "Time over: no response after send request msg";
inline constexpr std::string_view kOpenFileFailed = "Open file failed ";
inline constexpr std::string_view kTransmissionCanceled = "Transmission be canceled";
inline constexpr std::string_view kDownloadTimeOver = "Download end with time over";
inline constexpr std::string_view kConnectFailed =
    "Connect to the target device failed\nMake sure the midi in port and midi out port are both "
    "USB device ";
inline constexpr std::string_view kInvalidMessageFormat = "Invalid message format";
inline constexpr std::string_view kInvalidFileType = "Invalid file type";
inline constexpr std::string_view kOpenReceiveFileFailed = "Open file to receive data failed";
inline constexpr std::string_view kPacketNotPrepared =
    "Received data pakcet but not in prepared status";
inline constexpr std::string_view kWriteUploadedFailed = "Write uploaded data to file failed";
inline constexpr std::string_view kPacketErrorFiveTimes =
    "The same packet has an error five consecutive times";
// Plain boxes with the program's title.
inline constexpr std::string_view kPacketNumberMismatch = "%d VS %d";
inline constexpr std::string_view kCreateFileFailed = "Create file failed: ";
inline constexpr std::string_view kFileNamesTimeOver = "The time of get file names over";
// Names and requests the module sends that are not served (followed by the name).
inline constexpr std::string_view kUnsafeModuleName =
    "The module sent a file name that cannot be used: ";
inline constexpr std::string_view kRequestRefused =
    "The module asked for a file that is not served: ";
inline constexpr std::string_view kOtherFileSent =
    "The module sent another file than the one asked for: ";

// Device file pages and the Backup page.
inline constexpr std::string_view kGetFileInfoFailed = "Get file information failed ";
inline constexpr std::string_view kFileExistsQuestion = "The file is exist in ";
inline constexpr std::string_view kFileExistsQuestionTail =
    "\nDo you want to continue? \nIf you choose yes, then it will Cover the original one.";
inline constexpr std::string_view kUploadFileFailed = "Upload file failed: ";
inline constexpr std::string_view kDownloadFileFailed = "Download file failed: ";
inline constexpr std::string_view kNoItemSelectedUpload = "No item be selected ";
inline constexpr std::string_view kNoItemSelectedDownload = "No item be seleted ";
inline constexpr std::string_view kSameNameQuestion =
    "Some of the selected files are the same name\nDo you want to continue? ";
inline constexpr std::string_view kInvalidPath = "'%s' path is invalid!";
inline constexpr std::string_view kPressGetInfoFirst = "Press <Get Info> button first ";
inline constexpr std::string_view kSelectSaveFolder =
    "Please select a folder to save uploaded files ";
inline constexpr std::string_view kSelectSaveFolderPrompt =
    "Please select a folder to save uploaded files";
inline constexpr std::string_view kNoItemInListBox = "No item in list box ";
inline constexpr std::string_view kBackupYes = "Yes";
inline constexpr std::string_view kBackupNo = "No";

// Readers (all four kinds).
inline constexpr std::string_view kIncorrectFormatFile = "This is an incorrect format file: ";

// Kits.
inline constexpr std::string_view kKitVoiceRange = "The Voice ID must be 1~1120";
inline constexpr std::string_view kKitVolumeRange = "The volume must be 0~32";
inline constexpr std::string_view kKitPanRange = "The Pan must be -8~8";
inline constexpr std::string_view kKitReverbRange = "The Reverb level must be 0~32";
inline constexpr std::string_view kKitPitchRange = "The Pitch must be -8~8";
inline constexpr std::string_view kKitDecayRange = "The Decay must be -5~0";
inline constexpr std::string_view kKitRepeatRange = "The Repeat must be 0~2";
inline constexpr std::string_view kKitKitVolumeRange = "The kit volume must be 0~32";
inline constexpr std::string_view kKitName =
    "The kit name must be combination of letters,digits and 5 special characters(space,_,-,',&)";
inline constexpr std::string_view kKitVolumeNull = "The kit volume must not be null";
inline constexpr std::string_view kKitVolumeNumber = "The kit volume must be number value";
inline constexpr std::string_view kKitSelectToEdit = "Please select a kit to edit ";
// Pad fields of the kit editor, empty and not a number, in the editor's field order.
inline constexpr std::string_view kKitVoiceNull = "The Voice ID must not be null ";
inline constexpr std::string_view kKitVolNull = "The volume must not be null ";
inline constexpr std::string_view kKitPanNull = "The pan must not be null ";
inline constexpr std::string_view kKitReverbNull = "The Reverb must not be null ";
inline constexpr std::string_view kKitPitchNull = "The Pitch must not be null ";
inline constexpr std::string_view kKitDecayNull = "The Decay must not be null ";
inline constexpr std::string_view kKitRepeatNull = "The Repeat must not be null ";
inline constexpr std::string_view kKitExclusiveNull = "The Exclusive must not be null ";
inline constexpr std::string_view kKitVoiceNumber = "The voice ID should be number value";
inline constexpr std::string_view kKitVolNumber = "The Volume should be number value";
inline constexpr std::string_view kKitPanNumber = "The Pan should be number value";
inline constexpr std::string_view kKitReverbNumber = "The Reverb level should be number value";
inline constexpr std::string_view kKitPitchNumber = "The Pitch should be number value";
inline constexpr std::string_view kKitDecayNumber = "The Decay should be number value";
inline constexpr std::string_view kKitRepeatNumber = "The Repeat should be number value";
inline constexpr std::string_view kKitExclusiveNumber = "The Exclusive should be number value";

// Key mappings.
inline constexpr std::string_view kMapTooManyRows =
    "The item  number of mapping table is more than 127";
inline constexpr std::string_view kMapCreateFailed = "Create file failed";
inline constexpr std::string_view kMapEmptyFile = "The file is an empty file";
inline constexpr std::string_view kMapEveryPad = "Every pad should not be null";
inline constexpr std::string_view kMapNoteRange = "MIDI NOTE should be [0,127]";
inline constexpr std::string_view kMapNoteNumber = "MIDI NOTE should be number value";
inline constexpr std::string_view kMapName =
    "The configure name must be combination of letters,digits and 5 special "
    "characters(space,_,-,',&)";

// Patterns.
inline constexpr std::string_view kPtnLength = "The pattern length must be [1,128]";
inline constexpr std::string_view kPtnTooManyNotes =
    "The total number of notes must be less than 300";
inline constexpr std::string_view kPtnName =
    "The pattern name must be combination of letters,digits and 5 special "
    "characters(space,_,-,',&)";
inline constexpr std::string_view kPtnCreateFailed = "Creat pattern file failed";
inline constexpr std::string_view kPtnNoteLimit =
    "The total number of notes in one pattern must be less than 300";
inline constexpr std::string_view kPtnNoteLimitCaption = "Waring";
// Section labels that follow the length and note-count messages (the fills end in a space).
inline constexpr std::string_view kPtnSectionLabels[4] = {" - Main A", " - A Fill ", " - Main B",
                                                          " - B Fill "};

// Songs.
inline constexpr std::string_view kSongTooManySteps =
    "The number of pattern must be less than or equal to 128";
inline constexpr std::string_view kSongPatternNull = "The pattern number must not be null ";
inline constexpr std::string_view kSongPatternDecimal =
    "The pattern number must not be decimal string ";
inline constexpr std::string_view kSongFillNull = "The fill insert time must not be null ";
inline constexpr std::string_view kSongFillFormat = "The format of fill insert time is not correct";
inline constexpr std::string_view kSongFillDecimal = "The fill insert time must be decimal string";
inline constexpr std::string_view kSongFillAfterStart =
    "The fill insert time must be more than 001:000 when step is A/Fill or B/Fill";
inline constexpr std::string_view kSongFillBeat =
    "The fill insert time must be less than or equal to 127 beat";
inline constexpr std::string_view kSongFillTick = "The fill insert time is out of range";
inline constexpr std::string_view kSongPatternMissing =
    "The pattern file is not found in current setting folder: ";
inline constexpr std::string_view kSongPatternMissingTail =
    "\nPlease reset the pattern folder for playing songs";
inline constexpr std::string_view kSongName =
    "The song name must be combination of letters,digits and 5 special characters(space,_,-,',&)";
// The Song page's own (no trailing blank, unlike the Backup page's "No item in list box ").
inline constexpr std::string_view kSongNoItemInListBox = "No item in list box";
inline constexpr std::string_view kSongNoItemSelected = "No item is selected ";
inline constexpr std::string_view kSongBrowsePlayFolder =
    "Please select a folder for playing songs";
inline constexpr std::string_view kSongPtnFilesMissing =
    "Some ptn files not found in current setting folder";
inline constexpr std::string_view kSongPtnFilesMissingTail =
    "\nPlease reset the ptn folder for playing songs";

// The desktop app's shell.
inline constexpr std::string_view kExitQuestion = "Are you sure to exit program? ";
inline constexpr std::string_view kManualMissing = "The manual is not installed: ";
inline constexpr std::string_view kBackingUpNow =
    "Backing up now, Please wait  for a moment ......";
inline constexpr std::string_view kBackupSavedTo = "The uploaded files will be saved to: \n";
inline constexpr std::string_view kBrowsePtnFolder =
    "Selcet a folder for saving uploaded Ptn files";
inline constexpr std::string_view kBrowseKitFolder =
    "Selcet a folder for saving uploaded Kit files";
inline constexpr std::string_view kBrowseSongFolder =
    "Selcet a folder for saving uploaded Song files";
inline constexpr std::string_view kBrowseMapFolder =
    "Selcet a folder for saving uploaded Map files";
inline constexpr std::string_view kConfigureFileFilter = "Configure File(*.map)|*.map||";
// A name typed without its extension names a file that is there already (the name comes first).
inline constexpr std::string_view kReplaceExistingTail =
    " already exists.\nDo you want to replace it?";

// An editor whose document was changed since it was opened or saved, before New, Open, Edit
// or the exit drop it: the head, the document's name (its file's name, or kUntitled for one
// never saved), the tail; answered with Save, Discard or Cancel.
inline constexpr std::string_view kSaveChangesHead = "Save changes to ";
inline constexpr std::string_view kSaveChangesTail = "?";
inline constexpr std::string_view kUntitled = "Untitled";
// The mark beside an editor's file name while its document holds unsaved changes.
inline constexpr std::string_view kUnsavedMark = "*";
inline constexpr std::string_view kUnsavedMarkTip = "Changed since it was opened or saved";

// The pattern editor's undo and redo commands, and its steps as the commands name them
// ("Undo Paint").
inline constexpr std::string_view kUndo = "Undo";
inline constexpr std::string_view kRedo = "Redo";
inline constexpr std::string_view kStepPaint = "Paint";
inline constexpr std::string_view kStepErase = "Erase";
inline constexpr std::string_view kStepMove = "Move";
inline constexpr std::string_view kStepNoteProperty = "Note Property";
// The Note Property dialog's OK once the note it was opened for has been erased (or undone).
inline constexpr std::string_view kNotePropertyNoteGone =
    "The note is no longer in the pattern: its properties were not changed";
inline constexpr std::string_view kStepPasteLine = "Paste Line";
inline constexpr std::string_view kStepPasteAll = "Paste All";
inline constexpr std::string_view kStepClearLine = "Clear Line";
inline constexpr std::string_view kStepClearAll = "Clear All";
inline constexpr std::string_view kStepImportMidi = "Import MIDI File";
inline constexpr std::string_view kStepLength = "Length";
inline constexpr std::string_view kStepGrowLength = "Grow Length";

// The desktop app's transfer window (%1, %2: the file name or the counts).
inline constexpr std::string_view kProgressConnecting = "Connecting to the module...";
inline constexpr std::string_view kProgressListing = "Reading the module's file list...";
inline constexpr std::string_view kProgressReceiving = "Receiving %1";
inline constexpr std::string_view kProgressSending = "Sending %1";
inline constexpr std::string_view kProgressFileOf = "File %1 of %2";
inline constexpr std::string_view kProgressBytesOf = "%1 of %2 bytes";
inline constexpr std::string_view kProgressCancelling = "Cancelling...";

// Standard MIDI Files taken into a pattern (the file name follows the first two and the third;
// the left-out lines name the note and how often it was left out).
inline constexpr std::string_view kMidiFormat2 =
    "This MIDI file holds independent sequences (format 2) and cannot be imported: ";
inline constexpr std::string_view kMidiSmpteTime =
    "This MIDI file is timed in SMPTE frames, not in beats, and cannot be imported: ";
inline constexpr std::string_view kImportNothing = "No note of this MIDI file can be imported: ";
inline constexpr std::string_view kImportNoPad = "Left out, no pad plays it: note ";
inline constexpr std::string_view kImportOtherChannel = "Left out, on channel ";
inline constexpr std::string_view kImportNote = ": note ";
inline constexpr std::string_view kImportTimes = " time(s)";
inline constexpr std::string_view kImportMerged =
    "Notes on the same pad and tick, kept once (the louder): ";
inline constexpr std::string_view kImportExistingName =
    "The pattern exists and keeps its name (--name is for a new pattern): ";
inline constexpr std::string_view kImportFilter = "MIDI File(*.mid *.midi)|*.mid;*.midi||";
inline constexpr std::string_view kExportMidiFilter = "MIDI File(*.mid)|*.mid||";

// The command line's JSON forms (the field's path follows, as in "pads[3].voice").
inline constexpr std::string_view kJsonUnreadable = "Cannot read the JSON form: ";
inline constexpr std::string_view kJsonMissingField = "Missing field: ";
inline constexpr std::string_view kJsonWrongType = "Wrong type for field: ";
inline constexpr std::string_view kJsonOutOfRange = "Value out of range for field: ";
inline constexpr std::string_view kJsonUnknownKind =
    "Unknown kind (kit, map, ptn or song expected): ";
// Follows a system message that a field of the form caused.
inline constexpr std::string_view kJsonFieldNote = "Field: ";
inline constexpr std::string_view kWriteFailed = "Cannot write the file: ";
// An option of `play` or `export-midi` given for the other kind of file (the option follows).
inline constexpr std::string_view kOptionNotForKind = "Option not used with this kind of file: ";

// The built-in drum synth and rendering to audio.
inline constexpr std::string_view kSynthName = "Built-in Drum Synth";
// The soundfont's path follows, then kSoundfontPackage.
inline constexpr std::string_view kSoundfontUnreadable = "Cannot read the soundfont: ";
inline constexpr std::string_view kSoundfontPackage =
    " (install the Debian package fluid-soundfont-gm, or choose another soundfont)";
inline constexpr std::string_view kNoSoundDevice =
    "No sound device could be opened, so the built-in drum synth cannot be heard. Everything "
    "else works as usual.";
// The sound system named in the Sound setting follows.
inline constexpr std::string_view kSoundSystemFailed = "The sound system could not be opened: ";
inline constexpr std::string_view kProgressRendering = "Rendering %1";
inline constexpr std::string_view kSoundfontFilter = "SoundFont File(*.sf2)|*.sf2||";
inline constexpr std::string_view kAudioFileFilter =
    "WAV File(*.wav)|*.wav|FLAC File(*.flac)|*.flac||";

}  // namespace veldo::msg
