#pragma once
// Cookies that web servers set, kept in memory for the requests of one owner: at most one
// cookie per name, handed back for every request whose host and path it applies to.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>

class SOCookie {
public:
    // Parses one Set-Cookie value (the text after the header's colon).
    explicit SOCookie(const QString &text = {});

    // Whether the cookie goes with a request to host and path.
    [[nodiscard]] bool matches(const QString &host, const QString &path) const;

    QString name;
    QString value;
    QString domain; // empty: every host
    QString path;   // empty: every path
};

class SOCookieJar : public QHash<QString, SOCookie> {
public:
    // What the jar keeps, as much as the cookie standard asks every client to keep at least:
    // a Set-Cookie text of this many bytes, this many cookies of one domain and in all.
    static constexpr int kMaxCookieText = 4096;
    static constexpr int kMaxPerDomain = 50;
    static constexpr int kMaxCookies = 3000;

    SOCookieJar() = default;

    // Stores the cookie under its name, replacing an older one of that name. A text holding
    // CR, LF or NUL, or longer than kMaxCookieText, is refused; past a count the cookie set
    // longest ago goes (of the same domain first).
    void addCookie(const QString &text);
    // "name=value" of every cookie that applies; the order is the jar's.
    [[nodiscard]] QStringList cookiesFor(const QString &host, const QString &path) const;

private:
    void drop(const QString &name);

    quint64 m_next = 0;
    QHash<QString, quint64> m_setAt;           // name -> when it was set
    std::map<quint64, QString> m_byAge;        // when set -> name, oldest first
    QHash<QString, QList<QString>> m_byDomain; // domain -> names, oldest first
};
