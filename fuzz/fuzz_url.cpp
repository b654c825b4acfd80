// URLs from outside: bundle URLs, links, image links, endpoints.

#include "fuzz/FuzzCheck.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UTF8.h"

#include <array>

namespace {

// Compares every decoded part and whether each is a file URL.
bool sameParts(const NSURL& a, const NSURL& b)
{
    return a.scheme() == b.scheme() && a.user() == b.user() && a.password() == b.password() && a.host() == b.host()
        && a.port() == b.port() && a.path() == b.path() && a.query() == b.query() && a.fragment() == b.fragment()
        && a.isFileURL() == b.isFileURL();
}

// A decoded part set back through its setter reads back the same.
void checkEditing(const std::string& text)
{
    // This runs only after the text has parsed as a URL, so components is non-null here.
    auto components = NSURLComponents::componentsWithString(text);
    const std::string host = components->host();
    const std::string path = components->path();
    const std::string query = components->query();
    const std::string fragment = components->fragment();
    // The setters re-encode the decoded parts, and reading them again must give the same decoded
    // text.
    components->setHost(host);
    components->setPath(path);
    components->setQuery(query);
    components->setFragment(fragment);
    fuzzCheck(components->host() == host && components->path() == path && components->query() == query && components->fragment() == fragment,
        "a decoded part set back reads back the same");
}

void checkPercentEncoding(const std::string& text)
{
    constexpr std::array kSets { URLCharacterSet::Query, URLCharacterSet::Path, URLCharacterSet::Host, URLCharacterSet::Fragment,
        URLCharacterSet::User, URLCharacterSet::Password };
    // For every character set, encoding must succeed exactly when the text is valid UTF-8, NUL
    // bytes included, and decoding the result must give back the original bytes.
    const bool valid = isValidUTF8(text, NulBytes::Allowed);
    for (auto set : kSets) {
        auto encoded = stringByAddingPercentEncoding(text, set);
        fuzzCheck(encoded.has_value() == valid, "only valid UTF-8 is percent-encoded");
        if (encoded)
            fuzzCheck(stringByRemovingPercentEncoding(*encoded) == text, "percent-encoding and decoding give back the text");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(fuzzText(data, size));
    checkPercentEncoding(text);

    auto url = NSURL::URLWithString(text);
    auto components = NSURLComponents::componentsWithString(text);
    // Both parsers must either accept the text or reject it.
    fuzzCheck(!url == !components, "NSURL and NSURLComponents take the same texts");
    if (!url)
        return 0;
    // The components must print back to exactly the input text.
    fuzzCheck(components->string() == text, "a URL prints back to its text");
    auto again = components->URL();
    // A URL rebuilt from the components must have the same parts that NSURL parsed from the text.
    fuzzCheck(again && sameParts(*url, *again), "a URL's parts make a URL with the same parts");
    // Parts decoded from percent escapes must still be UTF-8.
    for (const auto& part : { url->host(), url->path(), url->user(), url->password() })
        fuzzCheck(isValidUTF8(part, NulBytes::Allowed), "decoded parts are UTF-8");
    checkEditing(text);
    return 0;
}
