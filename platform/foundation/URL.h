#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A URL reference as RFC 3986 defines it, parsed once and never resolved
// against a base. Text that needs percent-encoding (spaces, non-ASCII, "<"
// and the like) or carries a malformed escape is not a URL.
class NSURL {
public:
    // Null when `text` is not a valid URL.
    static std::shared_ptr<NSURL> URLWithString(const std::string& text);
    // A relative path is taken from the current directory.
    static std::shared_ptr<NSURL> fileURLWithPath(const std::string& path);

    const std::string& absoluteString() const { return m_text; }
    // As written; empty when none.
    std::string scheme() const;
    // Decoded, IPv6 addresses without their brackets.
    std::string host() const;
    std::optional<int> port() const { return m_port; }
    // Decoded; a trailing slash is dropped except from the root path.
    std::string path() const;
    // Without the '?' and still percent-encoded; empty when none.
    std::string query() const;
    // Still percent-encoded; empty when none.
    std::string fragment() const;
    std::string user() const;
    std::string password() const;
    bool isFileURL() const;

    // The parsed parts, percent-encoded as written; an absent part is nullopt.
    struct Parts {
        std::optional<std::string> scheme;
        std::optional<std::string> user;
        std::optional<std::string> password;
        std::optional<std::string> host;
        // The digits as written, leading zeros kept; empty for "host:".
        std::optional<std::string> port;
        std::string path;
        std::optional<std::string> query;
        std::optional<std::string> fragment;
    };

private:
    NSURL(std::string text, Parts parts);

    std::string m_text;
    std::optional<std::string> m_scheme;
    std::optional<std::string> m_user;
    std::optional<std::string> m_password;
    std::optional<std::string> m_host;
    std::optional<int> m_port;
    std::string m_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

struct NSURLQueryItem {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const NSURLQueryItem&) const = default;
};

// A URL taken apart for editing. Getters return decoded text (empty when the
// part is absent); setters take decoded text and encode what the part does not
// allow. Setting nullopt removes a part; setting "" keeps it, empty.
class NSURLComponents {
public:
    static std::shared_ptr<NSURLComponents> create();
    // Null when `text` is not a valid URL.
    static std::shared_ptr<NSURLComponents> componentsWithString(const std::string& text);
    static std::shared_ptr<NSURLComponents> componentsWithURL(const NSURL& url);

    std::string scheme() const;
    void setScheme(const std::optional<std::string>& scheme);
    std::string host() const;
    void setHost(const std::optional<std::string>& host);
    std::string path() const;
    void setPath(const std::string& path);
    std::string query() const;
    void setQuery(const std::optional<std::string>& query);
    std::string percentEncodedQuery() const;
    std::string fragment() const;
    void setFragment(const std::optional<std::string>& fragment);

    // In order, duplicates kept; "a&b=" gives {a, nullopt}, {b, ""}.
    std::vector<NSURLQueryItem> queryItems() const;
    // Encodes '&' and '=' besides what a query never allows; '+' stays as is.
    void setQueryItems(const std::vector<NSURLQueryItem>& items);

    // Null when the parts do not make a valid URL (a path without a leading
    // '/' after a host, an invalid scheme, ...).
    std::shared_ptr<NSURL> URL() const;
    std::string string() const;

private:
    explicit NSURLComponents(NSURL::Parts parts);

    NSURL::Parts m_parts;
};

enum class URLCharacterSet { Query, Path, Host, Fragment, User, Password };

// UTF-8 aware: each byte outside `allowed` becomes %XX with uppercase hex.
// Nullopt when `text` is not valid UTF-8.
std::optional<std::string> stringByAddingPercentEncoding(const std::string& text, URLCharacterSet allowed);
// Nullopt on a malformed escape or when the result is not valid UTF-8.
std::optional<std::string> stringByRemovingPercentEncoding(const std::string& text);
