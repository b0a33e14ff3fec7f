#pragma once
// The day tables of schema.sql: every table whose rows carry a site (CENTERID) and a day
// (RIQI). Deleting a site's days visits each of them; a test checks the list against the
// tables that schema.sql makes, both ways.
#include <array>

namespace kovra {

inline constexpr std::array kDayTables = {
    "dayaction",     "daycolumnpage",   "daycolumnregion", "daycolumntime",   "daycolumntotal",
    "dayerror",      "dayerrorregion",  "dayerrortime",    "dayfirstaction",  "dayfirstpage",
    "dayfwcs",       "dayfwcsregion",   "dayfwsc",         "dayfwscregion",   "dayhttptype",
    "dayip",         "dayippage",       "dayjrfs",         "dayjrfsregion",   "dayjrfstime",
    "daylastaction", "dayleftpage",     "daylldr",         "daylldrpage",     "daypage",
    "daypagefl",     "daypageregion",   "daypagetime",     "dayprovider",     "dayproviderregion",
    "dayprovidertime", "dayregion",     "daysearch",       "daysearchdetail", "daytime",
    "daytotal",      "dayuseragent",    "dayusersystem",   "dayvisitorrcd",
};

}  // namespace kovra
