#include "SOCookieJar.h"

#include <cstdio>

SOCookie::SOCookie(const QString &text) : domain(QLatin1String("")), path(QLatin1String("")) {
    // The first pair runs up to the first ";"; its value may be empty and may hold "=".
    const qsizetype semi = text.indexOf(QLatin1Char(';'));
    const QString first = semi < 0 ? text : text.left(semi);
    const qsizetype eq = first.indexOf(QLatin1Char('='));
    if (eq > 0 && !first.left(eq).trimmed().isEmpty()) {
        name = first.left(eq).trimmed();
        value = first.mid(eq + 1).trimmed();
    } else {
        name = value = QLatin1String("");
    }
    if (semi < 0)
        return;
    // Attributes are found by name, whatever their case; a value inside another attribute
    // ("comment=path=/x") is not taken for one.
    const QStringList attributes = text.mid(semi + 1).split(QLatin1Char(';'));
    for (const QString &attribute : attributes) {
        const qsizetype aeq = attribute.indexOf(QLatin1Char('='));
        if (aeq < 0)
            continue;
        const QString key = attribute.left(aeq).trimmed();
        const QString v = attribute.mid(aeq + 1).trimmed();
        if (key.compare(QLatin1String("domain"), Qt::CaseInsensitive) == 0)
            domain = v;
        else if (key.compare(QLatin1String("path"), Qt::CaseInsensitive) == 0)
            path = v;
    }
}

bool SOCookie::matches(const QString &host, const QString &requestPath) const {
    if (!domain.isEmpty()) {
        // The host itself, or a host inside the domain at a dot: "example.com" goes to
        // "www.example.com" but never to "badexample.com".
        QString d = domain;
        if (d.startsWith(QLatin1Char('.')))
            d.remove(0, 1);
        if (d.isEmpty())
            return false;
        const bool same = host.compare(d, Qt::CaseInsensitive) == 0;
        const bool inside = host.size() > d.size() && host.endsWith(d, Qt::CaseInsensitive) &&
                            host.at(host.size() - d.size() - 1) == QLatin1Char('.');
        if (!same && !inside)
            return false;
    }
    return path.isEmpty() || requestPath.startsWith(path, Qt::CaseInsensitive);
}

namespace {

// Cookies of one domain, whatever its case and leading dot.
QString domainKey(const QString &domain) {
    return (domain.startsWith(QLatin1Char('.')) ? domain.mid(1) : domain).toLower();
}

} // namespace

void SOCookieJar::addCookie(const QString &text) {
    // Such a cookie would go out in the Cookie line of every later request, and a request
    // holding a line break is refused whole: one bad cookie would stop every request.
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0))) {
        std::fprintf(stderr, "SOCookieJar::addCookie: refused a cookie holding CR, LF or NUL\n");
        return;
    }
    if (text.size() > kMaxCookieText) {
        std::fprintf(stderr, "SOCookieJar::addCookie: refused a cookie of %lld characters\n",
                     static_cast<long long>(text.size()));
        return;
    }
    SOCookie cookie(text);
    // A value without a name would go out as a bare "=value": nothing a server could have meant.
    if (cookie.name.isEmpty())
        return;
    drop(cookie.name);
    const QString key = domainKey(cookie.domain);
    if (m_byDomain.value(key).size() >= kMaxPerDomain)
        drop(QString(m_byDomain.value(key).first()));
    if (size() >= kMaxCookies)
        drop(QString(m_byAge.begin()->second));
    const quint64 at = m_next++;
    insert(cookie.name, cookie);
    m_setAt.insert(cookie.name, at);
    m_byAge.emplace(at, cookie.name);
    m_byDomain[key].append(cookie.name);
}

void SOCookieJar::drop(const QString &name) {
    const auto cookie = constFind(name);
    if (cookie == cend())
        return;
    const QString key = domainKey(cookie->domain);
    const auto names = m_byDomain.find(key);
    if (names != m_byDomain.end()) {
        names->removeOne(name);
        if (names->isEmpty())
            m_byDomain.erase(names);
    }
    const auto at = m_setAt.constFind(name);
    if (at != m_setAt.cend()) {
        m_byAge.erase(*at);
        m_setAt.erase(at);
    }
    remove(name);
}

QStringList SOCookieJar::cookiesFor(const QString &host, const QString &path) const {
    QStringList out;
    for (auto it = cbegin(); it != cend(); ++it) {
        if (it.value().matches(host, path))
            out.append(QStringLiteral("%1=%2").arg(it.value().name, it.value().value));
    }
    return out;
}
