/*
 * Defines the shared current site, starting without id and name.
 */
#include "ui/main/CurrentSite.h"

namespace kovra {

std::string currentCenterId;
std::string currentSiteName;
std::string currentSiteUrl = "http://localhost/";

}  // namespace kovra
