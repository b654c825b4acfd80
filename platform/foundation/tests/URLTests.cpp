#include "platform/foundation/URL.h"

#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class URLTest : public testing::Test {
protected:
    TestEnvironment env;
};

struct ParseCase {
    const char* text;
    const char* scheme;
    const char* user;
    const char* password;
    const char* host;
    std::optional<int> port;
    const char* path;
    const char* query;
    const char* fragment;
};

} // namespace

TEST_F(URLTest, ParsesTheComponentsOfValidURLs)
{
    const ParseCase cases[] = {
        {"https://example.com", "https", "", "", "example.com", std::nullopt, "", "", ""},
        {"http://user:p%40ss@example.com:8080/a%20b/c/?q=1&r=%202#frag", "http", "user", "p@ss", "example.com", 8080, "/a b/c",
         "q=1&r=%202", "frag"},
        {"https://example.com:443/", "https", "", "", "example.com", 443, "/", "", ""},
        {"HTTP://Example.com:/x", "HTTP", "", "", "Example.com", std::nullopt, "/x", "", ""},
        {"http://[2001:db8::1]:3000/x", "http", "", "", "2001:db8::1", 3000, "/x", "", ""},
        {"mailto:support@x.y?subject=A%20B", "mailto", "", "", "", std::nullopt, "support@x.y", "subject=A%20B", ""},
        {"fb123://authorize?x=1", "fb123", "", "", "authorize", std::nullopt, "", "x=1", ""},
        {"com.example.app-1+x://cb/path#frag%20ment", "com.example.app-1+x", "", "", "cb", std::nullopt, "/path", "", "frag%20ment"},
        {"file:///tmp/a%20b.txt", "file", "", "", "", std::nullopt, "/tmp/a b.txt", "", ""},
        {"tel:+1-555-0100", "tel", "", "", "", std::nullopt, "+1-555-0100", "", ""},
        {"/relative/path?x#y", "", "", "", "", std::nullopt, "/relative/path", "x", "y"},
        {"https://example.com/search?q=a/b?c", "https", "", "", "example.com", std::nullopt, "/search", "q=a/b?c", ""},
        {"https://example.com/?", "https", "", "", "example.com", std::nullopt, "/", "", ""},
        {"http://example.com:0080/", "http", "", "", "example.com", 80, "/", "", ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = NSURL::URLWithString(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->user(), c.user);
        EXPECT_EQ(url->password(), c.password);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
        EXPECT_EQ(url->isFileURL(), std::string(c.scheme) == "file");
    }
}

TEST_F(URLTest, RejectsTextThatIsNotAURL)
{
    const char* cases[] = {
        "",
        "http://exa mple.com",
        "https://example.com/a b",
        "https://example.com/?q=a b",
        " https://example.com",
        "https://example.com/%zz",
        "https://example.com/%4",
        "https://example.com/100%",
        "https://example.com/caf\xC3\xA9",
        "https://example.com/<tag>",
        "https://example.com/a|b",
        "https://example.com/\"quoted\"",
        "https://example.com/a\\b",
        "https://example.com/#a#b",
        "https://example.com:port/",
        "https://example.com:99999/",
        "https://a@b@example.com/",
        "https://[::1/",
        "https://[zz::1]/",
        "https://[1.2]/",
        "https://example.com/[x]",
        "1http://example.com",
        ":no-scheme",
        "http://example.com/\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(NSURL::URLWithString(text));
        EXPECT_FALSE(NSURLComponents::componentsWithString(text));
    }
}

TEST_F(URLTest, FileURLsEncodeTheirPath)
{
    const auto url = NSURL::fileURLWithPath("/tmp/a b/caf\xC3\xA9?.txt");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), "file:///tmp/a%20b/caf%C3%A9%3F.txt");
    EXPECT_EQ(url->path(), "/tmp/a b/caf\xC3\xA9?.txt");
    EXPECT_TRUE(url->isFileURL());
    EXPECT_EQ(url->query(), "");

    const auto relative = NSURL::fileURLWithPath("docs/x.txt");
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->path(), (std::filesystem::current_path() / "docs/x.txt").string());
}

TEST_F(URLTest, QueryItemsComeInOrderWithDuplicatesAndMissingValues)
{
    const auto components =
        NSURLComponents::componentsWithString("https://api.example.com/v1?tag=a&tag=b&flag&empty=&enc=A%20B%26C%3D+&a=b=c#top");
    ASSERT_TRUE(components);
    const std::vector<NSURLQueryItem> expected = {
        {"tag", "a"}, {"tag", "b"}, {"flag", std::nullopt}, {"empty", ""}, {"enc", "A B&C=+"}, {"a", "b=c"},
    };
    EXPECT_EQ(components->queryItems(), expected);
    EXPECT_EQ(components->percentEncodedQuery(), "tag=a&tag=b&flag&empty=&enc=A%20B%26C%3D+&a=b=c");
    EXPECT_EQ(components->query(), "tag=a&tag=b&flag&empty=&enc=A B&C=+&a=b=c");

    const auto minimal = NSURLComponents::componentsWithString("x://h?a&b=");
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->queryItems(), (std::vector<NSURLQueryItem>{{"a", std::nullopt}, {"b", ""}}));
    EXPECT_TRUE(NSURLComponents::componentsWithString("x://h?")->queryItems().empty());
    EXPECT_TRUE(NSURLComponents::componentsWithString("x://h")->queryItems().empty());
}

TEST_F(URLTest, SetQueryItemsEncodesSeparatorsAndRoundTrips)
{
    auto components = NSURLComponents::componentsWithString("https://example.com/path?old=1#frag");
    ASSERT_TRUE(components);
    const std::vector<NSURLQueryItem> items = {
        {"q", "a b&c=d+e"}, {"lang", "\xE6\x97\xA5\xE6\x9C\xAC"}, {"flag", std::nullopt}, {"q", ""}, {"k&=", "/?:@"},
    };
    components->setQueryItems(items);
    EXPECT_EQ(components->percentEncodedQuery(), "q=a%20b%26c%3Dd+e&lang=%E6%97%A5%E6%9C%AC&flag&q=&k%26%3D=/?:@");
    EXPECT_EQ(components->queryItems(), items);
    EXPECT_EQ(components->string(), "https://example.com/path?q=a%20b%26c%3Dd+e&lang=%E6%97%A5%E6%9C%AC&flag&q=&k%26%3D=/?:@#frag");
    const auto url = components->URL();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), components->string());
}

TEST_F(URLTest, ComponentsBuildAURLFromDecodedParts)
{
    auto components = NSURLComponents::create();
    components->setScheme("https");
    components->setHost("example.com");
    components->setPath("/a b/c;d?");
    components->setQuery("x=1 2#");
    components->setFragment("f g");
    EXPECT_EQ(components->string(), "https://example.com/a%20b/c%3Bd%3F?x=1%202%23#f%20g");
    EXPECT_EQ(components->path(), "/a b/c;d?");
    EXPECT_EQ(components->query(), "x=1 2#");
    EXPECT_EQ(components->fragment(), "f g");
    const auto url = components->URL();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path(), "/a b/c;d?");
    EXPECT_EQ(url->query(), "x=1%202%23");

    components->setQuery("");
    components->setFragment(std::nullopt);
    EXPECT_EQ(components->string(), "https://example.com/a%20b/c%3Bd%3F?");
    components->setQuery(std::nullopt);
    EXPECT_EQ(components->string(), "https://example.com/a%20b/c%3Bd%3F");

    components->setHost("::1");
    EXPECT_EQ(components->string(), "https://[::1]/a%20b/c%3Bd%3F");
    ASSERT_TRUE(components->URL());
    EXPECT_EQ(components->URL()->host(), "::1");
}

TEST_F(URLTest, ComponentsRoundTripAURLWithoutResolvingIt)
{
    const char* texts[] = {
        "http://user:p%40ss@example.com:8080/a%20b/?q=1#f",
        "http://[::1]:3000/",
        "mailto:support@x.y?subject=A%20B",
        "fb123://authorize?x=1",
        "../up/one?x",
        "file:///tmp/x",
        // Ports print as written, even empty or with leading zeros.
        "http://example.com:/x",
        "//:",
        "http://example.com:0080/",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const auto url = NSURL::URLWithString(text);
        ASSERT_TRUE(url);
        const auto components = NSURLComponents::componentsWithURL(*url);
        ASSERT_TRUE(components);
        EXPECT_EQ(components->string(), text);
        ASSERT_TRUE(components->URL());
        EXPECT_EQ(components->URL()->absoluteString(), text);
    }
    const auto mailto = NSURLComponents::componentsWithString("mailto:support@x.y?subject=A%20B");
    EXPECT_EQ(mailto->scheme(), "mailto");
    EXPECT_EQ(mailto->host(), "");
    EXPECT_EQ(mailto->path(), "support@x.y");
    EXPECT_EQ(mailto->query(), "subject=A B");
}

TEST_F(URLTest, ComponentsThatMakeNoURL)
{
    auto relativeAfterHost = NSURLComponents::componentsWithString("https://example.com");
    relativeAfterHost->setPath("relative");
    EXPECT_FALSE(relativeAfterHost->URL());

    auto badScheme = NSURLComponents::componentsWithString("https://example.com/");
    badScheme->setScheme("1x");
    EXPECT_FALSE(badScheme->URL());

    auto colonInFirstSegment = NSURLComponents::create();
    colonInFirstSegment->setPath("a:b/c");
    EXPECT_FALSE(colonInFirstSegment->URL());

    auto doubleSlashWithoutHost = NSURLComponents::create();
    doubleSlashWithoutHost->setScheme("x");
    doubleSlashWithoutHost->setPath("//p");
    EXPECT_FALSE(doubleSlashWithoutHost->URL());
}

TEST_F(URLTest, PercentEncoding)
{
    struct Case {
        const char* text;
        URLCharacterSet allowed;
        const char* expected;
    };
    const Case cases[] = {
        {"a b", URLCharacterSet::Query, "a%20b"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", URLCharacterSet::Path, "%E6%97%A5%E6%9C%AC"},
        {"a/b?c=d&e+f#g", URLCharacterSet::Query, "a/b?c=d&e+f%23g"},
        {"a/b?c=d&e+f#g", URLCharacterSet::Fragment, "a/b?c=d&e+f%23g"},
        {"a/b?c;d:@", URLCharacterSet::Path, "a/b%3Fc%3Bd:@"},
        {"us@r:x/y", URLCharacterSet::User, "us%40r%3Ax%2Fy"},
        {"p:w@d", URLCharacterSet::Password, "p%3Aw%40d"},
        {"[::1]", URLCharacterSet::Host, "[::1]"},
        {"a b/c", URLCharacterSet::Host, "a%20b%2Fc"},
        {"100%", URLCharacterSet::Fragment, "100%25"},
        {"<\"{|}\\^`>", URLCharacterSet::Query, "%3C%22%7B%7C%7D%5C%5E%60%3E"},
        {"", URLCharacterSet::Query, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stringByAddingPercentEncoding(c.text, c.allowed), c.expected);
        EXPECT_EQ(stringByRemovingPercentEncoding(c.expected), c.text);
    }
    EXPECT_EQ(stringByAddingPercentEncoding("\xFF", URLCharacterSet::Query), std::nullopt);
    EXPECT_EQ(stringByAddingPercentEncoding("\xC3", URLCharacterSet::Query), std::nullopt);
}

TEST_F(URLTest, PercentDecoding)
{
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"a%20b", "a b"},
        {"%e6%97%a5", "\xE6\x97\xA5"},
        {"a+b", "a+b"},
        {"%2525", "%25"},
        {"plain", "plain"},
        {"%", std::nullopt},
        {"%4", std::nullopt},
        {"ab%", std::nullopt},
        {"%zz", std::nullopt},
        {"%G0", std::nullopt},
        {"%FF", std::nullopt},
        {"%C0%AF", std::nullopt},
        {"%E6%97", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stringByRemovingPercentEncoding(c.text), c.expected);
    }
}
