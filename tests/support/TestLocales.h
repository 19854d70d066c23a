// The locales that write decimals with a comma, which the tests switch to, by
// the names each system gives them: German, Russian, and Turkish with its
// dotless i.
#pragma once

#ifdef _WIN32
constexpr const char* kCommaLocales[] = {"German_Germany.1252", "Russian_Russia.1251", "Turkish_Turkey.1254"};
#else
constexpr const char* kCommaLocales[] = {"de_DE.UTF-8", "ru_RU.UTF-8", "tr_TR.UTF-8"};
#endif
