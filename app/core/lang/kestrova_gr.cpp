// KESTROVA_GR: German texts of the main program. Ids it does not carry show
// in English.
#include "core/bridge/string_table.h"

namespace {

// The ids match the English table's. 27422, the caption id kStrKestrova, keeps the program's name.
// 28303 reads "Fehler" while 27205 reads "Nicht bestanden", so the two fail ids may differ in
// wording.
constexpr kestrova::StringEntry kGerman[] = {
    {27100, "Details"},
    {27101, "Automatische Ergebnisse"},
    {27102, "Manuelle Anzeige"},
    {27103, "Skript starten"},
    {27104, "Skript abbrechen"},
    {27105, "Manueller Modus"},
    {27106, "Manuell beenden"},
    {27204, "Bestanden"},
    {27205, "Nicht bestanden"},
    {27402, "Ein Benutzername muss angegeben werden"},
    {27410, "Fehler beim Speichern in der Registrierung"},
    {27422, "Kestrova"},
    {27423, "Warnung"},
    {28302, "Bestanden"},
    {28303, "Fehler"},
    {30005, "Ungültiges Kennwort"},
    {30010, "Bitte geben Sie das Kennwort für den erweiterten Modus ein, oder drücken Sie "
            "ABBRECHEN, um den Go/NoGo-Modus zu verwenden."},
    {30011, "Bitte geben Sie das Kennwort für den erweiterten Modus ein, oder drücken Sie "
            "ABBRECHEN, um zum Go/NoGo-Modus zurückzukehren."},
    {30012, "Bitte geben Sie das Kennwort für den erweiterten Modus ein, oder drücken Sie "
            "ABBRECHEN, um abzubrechen."},
};

}  // namespace

// The table goes out under KESTROVA_STRING_TABLE_SYMBOL. A text added here is found only through
// an id that the English blocks also carry.
KP_EXPORT_STRING_TABLE(KESTROVA_STRING_TABLE_SYMBOL, kGerman)
