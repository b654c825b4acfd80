/*
 * Parses URL text into percent-encoded parts, checks each part against the characters RFC 3986
 * allows it, and composes parts back into text. parse splits off the fragment, then the query,
 * then a scheme and an authority, and what is left is the path. NSURL keeps the parts as written
 * and decodes them only in its getters. NSURLComponents edits the same parts and encodes on each
 * setter. Building an NSURL from components goes through compose and then parse again, so a URL
 * only ever comes from text that parses.
 */
#include "platform/foundation/URL.h"

#include "platform/foundation/UTF8.h"

#include <filesystem>
#include <system_error>

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

bool isSubDelim(char c)
{
    switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
        return true;
    default:
        return false;
    }
}

// The classes follow RFC 3986: a path takes pchar plus '/', and a query or fragment adds '?'. User
// info is unreserved and sub-delims plus ':', and a reg-name host has neither ':' nor '@'. An IP
// literal takes hex digits, ':' and '.'.
bool isPathChar(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/'; }
bool isQueryChar(char c) { return isPathChar(c) || c == '?'; }
bool isUserInfoChar(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; }
bool isRegNameChar(char c) { return isUnreserved(c) || isSubDelim(c); }
bool isIPLiteralChar(char c) { return isHexDigit(c) || c == ':' || c == '.'; }

// Query items also escape their own separators.
enum class AllowedSet { Query, Path, Host, Fragment, UserInfo, QueryItem };

// Decides which bytes encode leaves alone. Path also escapes ';', and QueryItem escapes '&' and
// '=', so a decoded value holding them cannot split a segment or an item. Host keeps ':' and
// brackets, so an IPv6 address given to setHost survives. Bytes of 0x80 and above fall outside
// every set and are escaped.
bool isAllowed(AllowedSet set, char c)
{
    switch (set) {
    case AllowedSet::Query:
    case AllowedSet::Fragment:
        return isQueryChar(c);
    case AllowedSet::Path:
        return isPathChar(c) && c != ';';
    case AllowedSet::Host:
        return isRegNameChar(c) || c == ':' || c == '[' || c == ']';
    case AllowedSet::UserInfo:
        return isRegNameChar(c);
    case AllowedSet::QueryItem:
        return isQueryChar(c) && c != '&' && c != '=';
    }
    return false;
}

// User and Password share the reg-name set, which has no ':', so a colon in a user name is escaped
// and cannot be read as the start of the password.
AllowedSet allowedSetFor(URLCharacterSet set)
{
    switch (set) {
    case URLCharacterSet::Query: return AllowedSet::Query;
    case URLCharacterSet::Path: return AllowedSet::Path;
    case URLCharacterSet::Host: return AllowedSet::Host;
    case URLCharacterSet::Fragment: return AllowedSet::Fragment;
    case URLCharacterSet::User:
    case URLCharacterSet::Password: return AllowedSet::UserInfo;
    }
    return AllowedSet::UserInfo;
}

// Copies allowed bytes and writes every other byte as '%' and two uppercase hex digits, high
// nibble first: a space, 0x20, becomes "%20", and 'é', bytes C3 A9, becomes "%C3%A9". '%' is in no
// set, so an existing escape is escaped again: "%20" becomes "%2520".
std::string encode(const std::string& text, AllowedSet set)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (isAllowed(set, c)) {
            result += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        result += '%';
        result += kHex[byte >> 4];
        result += kHex[byte & 0xF];
    }
    return result;
}

// Called only on characters that isHexDigit accepted. OR-ing 0x20 folds 'A'-'F' onto 'a'-'f', so
// 'B' and 'b' both give 11.
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Text parsed from a URL has already had its escapes checked; a failure here
// means the escapes spell bytes that are not UTF-8, shown then as written.
std::string decodeOrKeep(const std::string& text) { return stringByRemovingPercentEncoding(text).value_or(text); }

// Every character is a valid one for `accepts`, or part of a %XX escape.
template<typename Accepts>
bool isWellFormed(const std::string& text, Accepts accepts)
{
    // Walks the text once. At a '%' it needs two more characters, both hex, and skips past them,
    // so "%4" at the end or "%zz" fails. The byte an escape spells is not checked against
    // `accepts`.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            if (i + 2 >= text.size())
                return false;
            if (!isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return false;
            i += 2;
            continue;
        }
        if (!accepts(text[i]))
            return false;
    }
    return true;
}

// A scheme is a letter followed by letters, digits, '+', '-' or '.': "svn+ssh" passes, while
// "1http" and "" fail.
bool isValidScheme(const std::string& scheme)
{
    if (scheme.empty() || !isAlpha(scheme[0]))
        return false;
    for (char c : scheme) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

constexpr int kMaxPort = 65535;

// Accepts digits only and stops once the value passes 65535, so a long digit string cannot
// overflow the int. An empty string passes, as "host:" allows. Leading zeros pass as well: "0080"
// has the value 80.
bool isValidPort(const std::string& digits)
{
    int value = 0;
    for (char c : digits) {
        if (!isDigit(c))
            return false;
        value = value * 10 + (c - '0');
        if (value > kMaxPort)
            return false;
    }
    return true;
}

// None for an empty port ("host:"), which means the scheme's default.
std::optional<int> portNumber(const std::optional<std::string>& digits)
{
    // Every port that reaches this point passed isValidPort, so stoi sees only digits whose value
    // is at most 65535.
    if (!digits || digits->empty())
        return std::nullopt;
    return std::stoi(*digits);
}

// Splits at the first '@' into user info and host-and-port. The user name runs to the first ':'
// and the rest, colons included, is the password. Example: "me:pw@[::1]:8080" gives user "me",
// password "pw", host "::1" and port "8080".
bool parseAuthority(const std::string& authority, NSURL::Parts& parts)
{
    std::string hostAndPort = authority;
    const size_t at = authority.find('@');
    if (at != std::string::npos) {
        const std::string userInfo = authority.substr(0, at);
        if (!isWellFormed(userInfo, isUserInfoChar))
            return false;
        const size_t colon = userInfo.find(':');
        parts.user = userInfo.substr(0, colon);
        if (colon != std::string::npos)
            parts.password = userInfo.substr(colon + 1);
        hostAndPort = authority.substr(at + 1);
    }
    std::string portText;
    bool hasPort = false;
    // A bracketed literal must hold a colon, only hex digits, ':' and '.', and no escape. After
    // the ']' comes nothing, or ':' and a port.
    if (!hostAndPort.empty() && hostAndPort[0] == '[') {
        const size_t close = hostAndPort.find(']');
        if (close == std::string::npos)
            return false;
        const std::string literal = hostAndPort.substr(1, close - 1);
        // An IPv6 address has colons; without one it could not be told from a name when printed.
        if (literal.find(':') == std::string::npos || !isWellFormed(literal, isIPLiteralChar) || literal.find('%') != std::string::npos)
            return false;
        parts.host = literal;
        const std::string rest = hostAndPort.substr(close + 1);
        if (!rest.empty() && rest[0] != ':')
            return false;
        hasPort = !rest.empty();
        portText = hasPort ? rest.substr(1) : "";
    } else {
        const size_t colon = hostAndPort.find(':');
        parts.host = hostAndPort.substr(0, colon);
        if (!isWellFormed(*parts.host, isRegNameChar))
            return false;
        hasPort = colon != std::string::npos;
        portText = hasPort ? hostAndPort.substr(colon + 1) : "";
    }
    // Without a colon the port stays nullopt, and the empty port text then passes isValidPort.
    if (hasPort)
        parts.port = portText;
    return isValidPort(portText);
}

std::optional<NSURL::Parts> parse(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    NSURL::Parts parts;
    std::string rest = text;

    const size_t hash = rest.find('#');
    if (hash != std::string::npos) {
        parts.fragment = rest.substr(hash + 1);
        if (!isWellFormed(*parts.fragment, isQueryChar))
            return std::nullopt;
        rest.resize(hash);
    }
    const size_t question = rest.find('?');
    if (question != std::string::npos) {
        parts.query = rest.substr(question + 1);
        if (!isWellFormed(*parts.query, isQueryChar))
            return std::nullopt;
        rest.resize(question);
    }
    // A colon before any slash ends the scheme; without a scheme the first
    // segment of a path may hold no colon.
    const size_t colon = rest.find(':');
    // When there is no slash, find returns npos, so any colon starts a scheme: "mailto:x" has
    // scheme "mailto", while "./a:b" keeps its colon in the path. A colon before an invalid scheme
    // such as "1a:b" fails the whole parse.
    if (colon != std::string::npos && colon < rest.find('/')) {
        parts.scheme = rest.substr(0, colon);
        if (!isValidScheme(*parts.scheme))
            return std::nullopt;
        rest.erase(0, colon + 1);
    }
    if (rest.starts_with("//")) {
        const size_t pathStart = rest.find('/', 2);
        if (!parseAuthority(rest.substr(2, pathStart - 2), parts))
            return std::nullopt;
        rest = pathStart == std::string::npos ? "" : rest.substr(pathStart);
    }
    if (!isWellFormed(rest, isPathChar))
        return std::nullopt;
    parts.path = rest;
    return parts;
}

bool hasAuthority(const NSURL::Parts& parts) { return parts.host || parts.user || parts.password || parts.port; }

// Writes each present part with its delimiter, as parse reads them back, and brackets any host
// that holds a colon, as an IPv6 literal needs. Parts are written exactly as stored.
std::string compose(const NSURL::Parts& parts)
{
    std::string text;
    if (parts.scheme)
        text += *parts.scheme + ':';
    if (hasAuthority(parts)) {
        text += "//";
        if (parts.user || parts.password) {
            text += parts.user.value_or("");
            if (parts.password)
                text += ':' + *parts.password;
            text += '@';
        }
        const std::string host = parts.host.value_or("");
        text += host.find(':') == std::string::npos ? host : '[' + host + ']';
        if (parts.port)
            text += ':' + *parts.port;
    }
    text += parts.path;
    if (parts.query)
        text += '?' + *parts.query;
    if (parts.fragment)
        text += '#' + *parts.fragment;
    return text;
}

} // namespace

// Checks the input as UTF-8, NUL bytes allowed, before escaping. encode itself never fails.
std::optional<std::string> stringByAddingPercentEncoding(const std::string& text, URLCharacterSet allowed)
{
    if (!isValidUTF8(text, NulBytes::Allowed))
        return std::nullopt;
    return encode(text, allowedSetFor(allowed));
}

// Decodes every escape and fails the whole string on a malformed one. The decoded bytes are
// checked as UTF-8 only at the end, because one character can span several escapes: "%C3%A9"
// decodes, while "%C3" alone fails. Text outside escapes passes through unchanged, '+' included.
std::optional<std::string> stringByRemovingPercentEncoding(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        if (!isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
            return std::nullopt;
        result += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
    }
    if (!isValidUTF8(result, NulBytes::Allowed))
        return std::nullopt;
    return result;
}

// m_text keeps the text as given. The other fields hold the parts still percent-encoded, and only
// the port is turned into a number.
NSURL::NSURL(std::string text, Parts parts)
    : m_text(std::move(text))
    , m_scheme(std::move(parts.scheme))
    , m_user(std::move(parts.user))
    , m_password(std::move(parts.password))
    , m_host(std::move(parts.host))
    , m_port(portNumber(parts.port))
    , m_path(std::move(parts.path))
    , m_query(std::move(parts.query))
    , m_fragment(std::move(parts.fragment))
{
}

std::shared_ptr<NSURL> NSURL::URLWithString(const std::string& text)
{
    auto parts = parse(text);
    if (!parts)
        return nullptr;
    return std::shared_ptr<NSURL>(new NSURL(text, std::move(*parts)));
}

std::shared_ptr<NSURL> NSURL::fileURLWithPath(const std::string& path)
{
    std::string absolute = path;
    if (!path.starts_with('/')) {
        std::error_code error;
        std::string directory = std::filesystem::current_path(error).string();
        if (error)
            return nullptr;
        if (!directory.ends_with('/'))
            directory += '/';
        absolute = directory + path;
    }
    if (!isValidUTF8(absolute, NulBytes::Allowed))
        return nullptr;
    return URLWithString("file://" + encode(absolute, AllowedSet::Path));
}

std::string NSURL::scheme() const { return m_scheme.value_or(""); }

std::string NSURL::host() const { return decodeOrKeep(m_host.value_or("")); }

// Decodes before dropping the slash, so "/a/" gives "/a" and "/" stays "/". A final "%2F" decodes
// to '/' and is dropped as well.
std::string NSURL::path() const
{
    std::string path = decodeOrKeep(m_path);
    if (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    return path;
}

std::string NSURL::query() const { return m_query.value_or(""); }

std::string NSURL::fragment() const { return m_fragment.value_or(""); }

std::string NSURL::user() const { return decodeOrKeep(m_user.value_or("")); }

std::string NSURL::password() const { return decodeOrKeep(m_password.value_or("")); }

// Compares without regard to case. OR-ing 0x20 lowers ASCII letters and leaves digits, '+', '-'
// and '.' as they are, so "FILE" and "File" both count.
bool NSURL::isFileURL() const
{
    if (!m_scheme || m_scheme->size() != 4)
        return false;
    std::string lower = *m_scheme;
    for (char& c : lower)
        c = static_cast<char>(c | 0x20);
    return lower == "file";
}

NSURLComponents::NSURLComponents(NSURL::Parts parts)
    : m_parts(std::move(parts))
{
}

std::shared_ptr<NSURLComponents> NSURLComponents::create()
{
    return std::shared_ptr<NSURLComponents>(new NSURLComponents(NSURL::Parts {}));
}

std::shared_ptr<NSURLComponents> NSURLComponents::componentsWithString(const std::string& text)
{
    auto parts = parse(text);
    if (!parts)
        return nullptr;
    return std::shared_ptr<NSURLComponents>(new NSURLComponents(std::move(*parts)));
}

// The URL's text parsed when the URL was made, so parsing it again gives the same parts.
std::shared_ptr<NSURLComponents> NSURLComponents::componentsWithURL(const NSURL& url)
{
    return componentsWithString(url.absoluteString());
}

std::string NSURLComponents::scheme() const { return m_parts.scheme.value_or(""); }

void NSURLComponents::setScheme(const std::optional<std::string>& scheme) { m_parts.scheme = scheme; }

std::string NSURLComponents::host() const { return decodeOrKeep(m_parts.host.value_or("")); }

namespace {

std::optional<std::string> encodeOptional(const std::optional<std::string>& text, AllowedSet set)
{
    if (!text)
        return std::nullopt;
    return encode(*text, set);
}

} // namespace

void NSURLComponents::setHost(const std::optional<std::string>& host) { m_parts.host = encodeOptional(host, AllowedSet::Host); }

std::string NSURLComponents::path() const { return decodeOrKeep(m_parts.path); }

// A path is always present, so it takes no nullopt. setPath("a b") stores "a%20b".
void NSURLComponents::setPath(const std::string& path) { m_parts.path = encode(path, AllowedSet::Path); }

std::string NSURLComponents::query() const { return decodeOrKeep(m_parts.query.value_or("")); }

void NSURLComponents::setQuery(const std::optional<std::string>& query) { m_parts.query = encodeOptional(query, AllowedSet::Query); }

std::string NSURLComponents::percentEncodedQuery() const { return m_parts.query.value_or(""); }

std::string NSURLComponents::fragment() const { return decodeOrKeep(m_parts.fragment.value_or("")); }

void NSURLComponents::setFragment(const std::optional<std::string>& fragment)
{
    m_parts.fragment = encodeOptional(fragment, AllowedSet::Fragment);
}

// Splits the still-encoded query on '&', and each piece at its first '=', and decodes only
// afterwards, so an escaped "%26" stays inside its value. The loop runs once more after a final
// '&': "a&" gives {a, nullopt} and {"", nullopt}. An absent or empty query gives no items.
std::vector<NSURLQueryItem> NSURLComponents::queryItems() const
{
    std::vector<NSURLQueryItem> items;
    if (!m_parts.query || m_parts.query->empty())
        return items;
    const std::string& query = *m_parts.query;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string piece = query.substr(start, end - start);
        const size_t equals = piece.find('=');
        NSURLQueryItem item;
        item.name = decodeOrKeep(piece.substr(0, equals));
        if (equals != std::string::npos)
            item.value = decodeOrKeep(piece.substr(equals + 1));
        items.push_back(std::move(item));
        start = end + 1;
    }
    return items;
}

// An item without a value is written without '='. An empty list stores an empty but present query,
// so string() then ends with '?'.
void NSURLComponents::setQueryItems(const std::vector<NSURLQueryItem>& items)
{
    std::string query;
    for (size_t i = 0; i < items.size(); ++i) {
        const NSURLQueryItem& item = items[i];
        if (i > 0)
            query += '&';
        query += encode(item.name, AllowedSet::QueryItem);
        if (item.value)
            query += '=' + encode(*item.value, AllowedSet::QueryItem);
    }
    m_parts.query = std::move(query);
}

std::string NSURLComponents::string() const { return compose(m_parts); }

// Refuses three layouts that compose would write but parse would read back differently. After an
// authority, a relative path would run into the host: host "h" and path "p" give "//hp". Without
// an authority, a path starting "//" would be read as one. Without a scheme, a colon in the first
// segment would be read as a scheme. Anything else is checked by parsing the composed text.
std::shared_ptr<NSURL> NSURLComponents::URL() const
{
    const std::string& path = m_parts.path;
    if (hasAuthority(m_parts) && !path.empty() && !path.starts_with('/'))
        return nullptr;
    if (!hasAuthority(m_parts) && path.starts_with("//"))
        return nullptr;
    if (!m_parts.scheme && path.substr(0, path.find('/')).find(':') != std::string::npos)
        return nullptr;
    return NSURL::URLWithString(string());
}
