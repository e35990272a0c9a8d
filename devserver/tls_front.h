#pragma once

#include <QProcess>
#include <QString>
#include <memory>

namespace talvora::devserver {

// The REST port served over TLS with HTTP/2 (and HTTP/1.1) by nghttpx in front of it, with a
// development certificate made once per folder. The proxy is this process's child: it ends
// with it, also when this process is killed.
class TlsFront {
public:
    TlsFront() = default;
    ~TlsFront();
    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;

    // Makes the certificate in `folder` when it has none (or an expiring one), then starts the
    // proxy on `port` (0 picks a free one) for the plain API on `backendPort` and waits until it
    // accepts connections. False with error() set when any of that failed. `options` are added
    // to the proxy's own (tests use them to limit streams or offer HTTP/1.1 only).
    bool start(const QString& folder, quint16 port, quint16 backendPort,
               const QStringList& options = {});

    quint16 port() const { return _port; }
    // The authority that signed the server's certificate: what a client must trust.
    QString caFile() const { return _caFile; }
    QString error() const { return _error; }

    // nghttpx from PATH or the sbin folders, where Debian puts it; empty when not installed.
    static QString proxyProgram();

private:
    bool _ensureCertificate(const QString& folder);
    bool _run(const QString& program, const QStringList& arguments);

    std::unique_ptr<QProcess> _proxy;
    quint16 _port = 0;
    QString _caFile;
    QString _error;
};

}  // namespace talvora::devserver
