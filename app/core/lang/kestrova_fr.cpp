// KESTROVA_FR: French texts of the main program. Ids it does not carry show
// in English.
#include "core/bridge/string_table.h"

namespace {

// The ids match the English table's. 27422, the caption id kStrKestrova, keeps the program's name
// untranslated. 28302/28303 carry pass and fail words apart from 27204/27205, and here they differ
// ("Réussite" against "Réussi").
constexpr kestrova::StringEntry kFrench[] = {
    {27100, "Détails"},
    {27101, "Résultats auto"},
    {27102, "Affichage manuel"},
    {27103, "Lancer le script"},
    {27104, "Arrêter le script"},
    {27105, "Mode manuel"},
    {27106, "Quitter le manuel"},
    {27204, "Réussi"},
    {27205, "Échoué"},
    {27402, "Le nom d'utilisateur doit être indiqué"},
    {27410, "Erreur d'enregistrement dans le registre"},
    {27422, "Kestrova"},
    {27423, "Avertissement"},
    {28302, "Réussite"},
    {28303, "Échec"},
    {30005, "Mot de passe incorrect"},
    {30010, "Veuillez entrer le mot de passe du mode avancé, ou appuyez sur ANNULER pour utiliser "
            "le mode Go/NoGo."},
    {30011, "Veuillez entrer le mot de passe du mode avancé, ou appuyez sur ANNULER pour revenir "
            "au mode Go/NoGo."},
    {30012, "Veuillez entrer le mot de passe du mode avancé, ou appuyez sur ANNULER pour "
            "abandonner."},
};

}  // namespace

// The table goes out under KESTROVA_STRING_TABLE_SYMBOL. Its texts are looked up by id, so a new
// entry needs an id that the English blocks also use.
KP_EXPORT_STRING_TABLE(KESTROVA_STRING_TABLE_SYMBOL, kFrench)
