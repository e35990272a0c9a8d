/*
 * Puts a TLS listener in front of a plain HTTP port by running nghttpx as a child process. start()
 * finds the program, makes or reuses a development certificate in the given folder, launches the
 * proxy and returns once it accepts connections. Each step that fails leaves its reason in _error
 * and makes start() return false. The calls block, for many seconds at worst, and the destructor
 * stops the proxy.
 */
#include "tls_front.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>

#include <csignal>
#endif

namespace talvora::devserver {

namespace {

// Applied twice in start(): to launching the process, then afresh to waiting for its port.
constexpr int kStartTimeoutMs = 10000;
// Renewed a day before it would run out, so a long session never meets an expired one.
constexpr qint64 kRenewBeforeSeconds = 24 * 3600;

// Looks at the expiry of the first certificate only. A missing or unreadable file gives an empty
// list and so counts as not usable; one with 23 hours left is refused too.
bool usable(const QString& certificateFile) {
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certificateFile);
    return !certificates.isEmpty() &&
           certificates.first().expiryDate() >
               QDateTime::currentDateTimeUtc().addSecs(kRenewBeforeSeconds);
}

// The probe closes when the function returns, which releases the port for nghttpx to bind. A
// result of 0 means failure.
quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

}  // namespace

TlsFront::~TlsFront() {
    // _proxy is null when start() failed before launching. The proxy gets three seconds to end by
    // itself before it is killed.
    if (_proxy && _proxy->state() != QProcess::NotRunning) {
        _proxy->terminate();
        if (!_proxy->waitForFinished(3000)) _proxy->kill();
    }
}

QString TlsFront::proxyProgram() {
    QString found = QStandardPaths::findExecutable("nghttpx");
    // The sbin folders are often missing from an ordinary user's PATH, so they are searched
    // separately.
    if (found.isEmpty())
        found = QStandardPaths::findExecutable("nghttpx", {"/usr/sbin", "/usr/local/sbin"});
    return found;
}

// Output and errors are merged so that the tool's own complaint ends up in _error. Failing to
// start, running past 30 seconds, crashing and a nonzero exit code all count as failure.
bool TlsFront::_run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        _error = program + " failed: " + QString::fromLocal8Bit(process.readAll()).trimmed();
        return false;
    }
    return true;
}

bool TlsFront::_ensureCertificate(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        _error = "cannot make " + folder;
        return false;
    }
    const QDir dir(folder);
    _caFile = dir.filePath("ca.pem");
    // Several servers may start at once from the same build; one makes the certificate.
    QLockFile lock(dir.filePath(".lock"));
    if (!lock.tryLock(60000)) {
        _error = "cannot lock " + dir.filePath(".lock");
        return false;
    }
    // Checked only once the lock is held: a server that waited here finds the certificate another
    // one has just made and reuses it. When the check fails, the CA is made anew along with the
    // server certificate, so clients must load ca.pem again.
    if (QFile::exists(dir.filePath("server.key")) && QFile::exists(_caFile) &&
        usable(dir.filePath("server.pem")))
        return true;

    const QString openssl = QStandardPaths::findExecutable("openssl");
    if (openssl.isEmpty()) {
        _error = "openssl is not installed";
        return false;
    }
    // Shared by both keys. "-nodes" leaves them unencrypted, so no step stops to ask for a
    // passphrase.
    const QStringList curve{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    QFile extensions(dir.filePath("server.ext"));
    if (!extensions.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        _error = "cannot write " + extensions.fileName();
        return false;
    }
    // Clients match the host against subjectAltName, so both the loopback address and localhost
    // are listed.
    extensions.write(
        "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
        "extendedKeyUsage=serverAuth\n");
    extensions.close();
    // The CA keeps the same name at each renewal, so a random serial keeps issuer and serial
    // together distinct.
    const QString serial = "0x" + QString::number(QRandomGenerator::global()->generate64(), 16);
    // Each command needs the files of the one before, and && stops at the first failure, whose
    // message _run has already stored.
    const bool made =
        _run(openssl, QStringList{"req", "-x509"} + curve +
                          QStringList{"-keyout", dir.filePath("ca.key"), "-out", _caFile, "-days",
                                      "3650", "-subj", "/CN=Talvora development CA", "-addext",
                                      "basicConstraints=critical,CA:TRUE", "-addext",
                                      "keyUsage=critical,keyCertSign,cRLSign"}) &&
        _run(openssl, QStringList{"req"} + curve +
                          QStringList{"-keyout", dir.filePath("server.key"), "-out",
                                      dir.filePath("server.csr"), "-subj", "/CN=127.0.0.1"}) &&
        _run(openssl, {"x509", "-req", "-in", dir.filePath("server.csr"), "-CA", _caFile, "-CAkey",
                       dir.filePath("ca.key"), "-set_serial", serial, "-days", "825", "-extfile",
                       extensions.fileName(), "-out", dir.filePath("server.pem.new")});
    QFile::remove(dir.filePath("server.csr"));
    QFile::remove(extensions.fileName());
    if (!made) return false;
    // Whole or not there: the file the check above reads appears last.
    QFile::remove(dir.filePath("server.pem"));
    // QFile::rename does not overwrite, hence the removal above. If the program ends between the
    // two steps, the next start finds no server.pem and makes a new one.
    if (!QFile::rename(dir.filePath("server.pem.new"), dir.filePath("server.pem"))) {
        _error = "cannot rename the new certificate in " + folder;
        return false;
    }
    return true;
}

bool TlsFront::start(const QString& folder, quint16 port, quint16 backendPort,
                     const QStringList& options) {
    const QString program = proxyProgram();
    if (program.isEmpty()) {
        _error = "nghttpx is not installed (Debian package nghttp2-proxy)";
        return false;
    }
    if (!_ensureCertificate(folder)) return false;
    _port = port != 0 ? port : freePort();
    if (_port == 0) {
        _error = "no free port for the TLS front";
        return false;
    }

    const QDir dir(folder);
    _proxy = std::make_unique<QProcess>();
    _proxy->setProcessChannelMode(QProcess::ForwardedChannels);
#ifdef Q_OS_LINUX
    // A killed server takes its proxy with it instead of leaving it on the port.
    _proxy->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    // The empty configuration keeps a system-wide nghttpx setup from applying. Key and certificate
    // are positional and go last, after the caller's options.
    QStringList arguments{"--conf=/dev/null", QStringLiteral("--frontend=127.0.0.1,%1").arg(_port),
                          QStringLiteral("--backend=127.0.0.1,%1;;proto=http/1.1").arg(backendPort),
                          "--single-process", "--workers=1", "--no-ocsp", "--log-level=WARN"};
    arguments << options;
    _proxy->start(program, arguments << dir.filePath("server.key") << dir.filePath("server.pem"));
    if (!_proxy->waitForStarted(kStartTimeoutMs)) {
        _error = "nghttpx did not start: " + _proxy->errorString();
        return false;
    }
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        // A started process may still exit early, for instance over a bad option. Polling with a
        // zero timeout updates the state without an event loop, so that is reported at once rather
        // than after the full deadline.
        if (_proxy->waitForFinished(0) || _proxy->state() == QProcess::NotRunning) {
            _error = QStringLiteral("nghttpx ended with code %1").arg(_proxy->exitCode());
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, _port);
        // Only a successful connection shows that the proxy is listening; being started does not.
        if (probe.waitForConnected(200)) return true;
        QThread::msleep(50);
    }
    _error = QStringLiteral("nghttpx does not accept connections on port %1").arg(_port);
    return false;
}

}  // namespace talvora::devserver
