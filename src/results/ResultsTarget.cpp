#include "results/ResultsTarget.h"

#include <cctype>
#include <regex>

namespace ktx::results {
namespace {

bool isConninfo(const std::string& text)
{
    static const std::regex keyValue(R"(^\s*[A-Za-z_]+\s*=)");
    return std::regex_search(text, keyValue);
}

bool isUrl(const std::string& text) { return text.starts_with("postgresql://") || text.starts_with("postgres://"); }

}  // namespace

ResultsTarget parseResultsTarget(const std::string& text)
{
    if (isUrl(text) || isConninfo(text))
        return {Engine::Postgresql, text};
    if (text.starts_with("sqlite:"))
        return {Engine::Sqlite, text.substr(7)};
    return {Engine::Sqlite, text};
}

std::string shownTarget(const ResultsTarget& target)
{
    if (target.engine == Engine::Sqlite)
        return target.location;
    std::string shown = target.location;
    // URL: scheme://user:password@host
    static const std::regex urlPassword(R"(^(postgres(ql)?://[^:/@?]*:)[^@/?]*@)");
    shown = std::regex_replace(shown, urlPassword, "$1***@", std::regex_constants::format_first_only);
    // conninfo: password=value or password='quoted value'
    static const std::regex conninfoPassword(R"((password\s*=\s*)('([^'\\]|\\.)*'|[^\s]*))");
    shown = std::regex_replace(shown, conninfoPassword, "$1***");
    // URL query: ?password=value
    static const std::regex queryPassword(R"(([?&]password=)[^&]*)");
    return std::regex_replace(shown, queryPassword, "$1***");
}

std::string connectionText(const ResultsTarget& target, int connectSeconds, std::string& error)
{
    error.clear();
    const std::string& location = target.location;
    if (target.engine == Engine::Sqlite) {
        if (location.empty())
            return (error = "no SQLite file named"), "";
        if (location.find('"') != std::string::npos)
            return (error = "the SQLite file name " + location + " holds a '\"'"), "";
        // Another station's process may hold the file a moment: wait for it.
        return "db=\"" + location + "\" timeout=" + std::to_string(connectSeconds);
    }
    if (location.find("connect_timeout") != std::string::npos)
        return location;
    const std::string timeout = "connect_timeout=" + std::to_string(connectSeconds);
    if (isUrl(location))
        return location + (location.find('?') == std::string::npos ? "?" : "&") + timeout;
    return location + " " + timeout;
}

}  // namespace ktx::results
