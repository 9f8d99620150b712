#pragma once
// The installer's fixed texts and names: what the user reads, and what the registry and the
// synchronisation service are given. Each lives here once.

namespace vexa::setup {

inline constexpr char kCaption[] = "Ostrel Vexa Spreadsheet Installation";
inline constexpr char kIntroduction[] = "This will install Ostrel Tovi version 1.0.";
inline constexpr char kAgreementLabel[] = "Licence Agreement:";
inline constexpr char kAgreeButton[] = "I agree";
inline constexpr char kDeclineButton[] = "I don't agree";
inline constexpr char kWarningTitle[] = "Ostrel Tovi Install";

// Warning messages; each is shown as "MESSAGE (Error #HEX)".
inline constexpr char kAppManagerMissing[] = "CEAppMgr.exe not found";
inline constexpr char kFilterRegistrationFailed[] = ".vx registration failed";
inline constexpr char kAgreementUnreadable[] = "The licence agreement could not be read";

// The application manager's registration in the local-machine root (its default value is
// the program's path), and the description file it is handed, beside the installer.
inline constexpr char kAppManagerKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAppMgr.exe";
inline constexpr char kDescriptionFile[] = "tovi.ini";

// The two agreement texts, beside the installer in the Windows-1252 code page, shown in this
// order and together cut to the agreement buffer (its last byte kept for the terminator).
inline constexpr const char* kAgreementFiles[] = {"licence.txt", "warranty.txt"};
inline constexpr int kAgreementBufferSize = 30000;

// The extension's class in the classes root.
inline constexpr char kExtension[] = ".vx";
inline constexpr char kClassName[] = "vxfile";
inline constexpr char kClassDescription[] = "Vexa Workbook";

// The synchronisation service's file filters.
inline constexpr char kFiltersKey[] = "Filters\\.vx";
inline constexpr char kInstalledFiltersKey[] = "InstalledFilters";
inline constexpr char kExportValue[] = "DefaultExport";
inline constexpr char kImportValue[] = "DefaultImport";
inline constexpr char kBinaryCopy[] = "Binary Copy";

// What the Linux desktop is told about workbooks.
inline constexpr char kMimeType[] = "application/x-vexa-workbook";
inline constexpr char kDesktopEntry[] = "tovi.desktop";
inline constexpr char kMimePackage[] = "vexa-workbook.xml";

} // namespace vexa::setup
