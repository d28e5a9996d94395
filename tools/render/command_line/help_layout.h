#pragma once

#include <CLI/CLI.hpp>

#include <map>
#include <string>

namespace velatone::render
{
/** Lays out --help from the declarations: each group under its title with a
    paragraph about it, each option's names in a column of their own and its
    help wrapped beside them, to the width of a terminal. */
class HelpLayout : public CLI::Formatter
{
public:
    static constexpr size_t kWidth = 80;
    static constexpr size_t kNameColumn = 24;

    /** `usage` replaces CLI11's usage line; `about` holds each group's paragraph, by title. */
    HelpLayout (std::string usage, std::map<std::string, std::string> about);

    std::string make_usage (const CLI::App*, std::string) const override { return usage; }
    std::string make_group (std::string group, bool isPositional, std::vector<const CLI::Option*> options) const override;
    std::string make_option (const CLI::Option* option, bool isPositional) const override;
    std::string make_option_name (const CLI::Option* option, bool isPositional) const override;
    std::string make_description (const CLI::App* app) const override;
    std::string make_footer (const CLI::App* app) const override;

    /** `text` in lines of at most kWidth characters, each after `indent`
        spaces (the first after `firstIndent`); a newline in it starts a new line. */
    static std::string wrap (const std::string& text, size_t indent, size_t firstIndent);

private:
    std::string usage;
    std::map<std::string, std::string> about;
};
} // namespace velatone::render
