// Server side of a named port of the speech transport. Every incoming transaction is handed
// to onTransact on the transport's own threads: one thread accepts, and every client
// connection is served by a thread of its own, so ports and clients run in parallel while the
// transactions of one client connection arrive in order.
#pragma once

#include <memory>

#include "ConnParam.h"

class TTSConnServer {
public:
    // Opens the port: clients may connect and queue their requests. Transactions are handed
    // to onTransact once startServing() has been called, which a derived class does at the
    // end of its constructor, so that no transaction ever meets a half-built object.
    //
    // A name still held by a live server: with kTakeOver (ports whose names the speech service
    // hands out, so an earlier holder is left over from an earlier service) the new server
    // takes it; with kRefuseLiveOwner (the service port itself) the open fails with
    // openError() EADDRINUSE. A name left behind by a dead server is taken either way.
    enum Claim { kTakeOver, kRefuseLiveOwner };
    explicit TTSConnServer(const char* port, Claim claim = kTakeOver);
    void startServing();
    virtual ~TTSConnServer();
    TTSConnServer(const TTSConnServer&) = delete;
    TTSConnServer& operator=(const TTSConnServer&) = delete;

    // in: the request (read position 0, sender set); out: the reply, empty on entry.
    // The result goes back to the sender as the transaction result.
    virtual int onTransact(unsigned code, ConnParam& in, ConnParam* out, unsigned flags) = 0;

    // True when the port was opened and has not been closed.
    bool isOpen() const;
    // Why the port could not be opened: EADDRINUSE while a live owner holds the name, else
    // the system's error number (0 when it opened).
    int openError() const;
    // Stops serving: no new transactions start, the ones running are waited for (except the
    // caller's own), the port name is removed. Derived classes call it first in their
    // destructor so no transaction reaches a half-destroyed object; the destructor calls it too.
    void close();

    struct State;

private:
    std::shared_ptr<State> mState;
};
