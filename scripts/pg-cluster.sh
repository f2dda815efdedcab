#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for tests and benchmarks.
#   bash scripts/pg-cluster.sh start DIR   set up and start a cluster in the empty folder DIR;
#                                          prints the export lines for the caller to eval
#   bash scripts/pg-cluster.sh stop DIR    stop it and remove DIR
# The caller stops it on every exit:
#   dir=$(mktemp -d)
#   trap 'bash scripts/pg-cluster.sh stop "$dir"' EXIT
#   eval "$(bash scripts/pg-cluster.sh start "$dir")"
# The cluster listens on 127.0.0.1 only, on a free port, with its socket in DIR.
# Logins over TCP need the password (scram-sha-256) of the role brennix_test
# (CREATEDB, no superuser), made at random for this cluster. Run as root, the
# server runs as the OS user postgres (PostgreSQL refuses root).
# Data safety is switched off for speed (fsync, synchronous commits): the data
# lives only as long as the run.
set -euo pipefail

PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}
ROLE=brennix_test

usage() {
    echo "usage: $0 start|stop DIR" >&2
    exit 2
}

# Runs a command as the cluster's owner.
as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

# A port nothing listens on now (the start still retries when another process
# takes it first).
free_port() {
    local port
    for _ in $(seq 1 100); do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

start() {
    local dir=$1
    [ -d "$dir" ] || { echo "pg-cluster: no folder $dir" >&2; return 1; }
    [ -x "$PG_BIN/initdb" ] || { echo "pg-cluster: PostgreSQL 15 is not installed ($PG_BIN)" >&2; return 1; }
    dir=$(cd "$dir" && pwd)
    # Unix socket paths are limited to about 100 bytes.
    [ ${#dir} -le 80 ] || { echo "pg-cluster: folder name too long for a socket: $dir" >&2; return 1; }
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$dir"
    fi
    chmod 0700 "$dir"

    local password
    password=$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 32)
    # The bootstrap superuser logs in only through the socket, as the OS user
    # that owns the cluster (peer); everyone else by password over TCP.
    as_owner "$PG_BIN/initdb" -D "$dir/data" --encoding=UTF8 --locale=C.UTF-8 \
        --auth-local=peer --auth-host=scram-sha-256 >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log" >&2; return 1; }
    as_owner tee -a "$dir/data/postgresql.conf" >/dev/null <<EOF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$dir'
max_connections = 200
fsync = off
synchronous_commit = off
full_page_writes = off
password_encryption = 'scram-sha-256'
log_min_messages = warning
EOF

    local port="" started=0
    for _ in 1 2 3 4 5; do
        port=$(free_port) || break
        if as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -o "-p $port" -w -t 60 start \
            >/dev/null 2>&1; then
            started=1
            break
        fi
    done
    if [ "$started" -ne 1 ]; then
        echo "pg-cluster: the server did not start" >&2
        cat "$dir/server.log" >&2 2>/dev/null || true
        return 1
    fi

    # The role's password travels on stdin, never on a command line.
    printf "create role %s login createdb password '%s';\n" "$ROLE" "$password" |
        as_owner "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -d postgres >/dev/null ||
        { echo "pg-cluster: the test role could not be made" >&2; return 1; }

    umask 077
    {
        echo "export BRENNIX_TEST_PG_HOST=127.0.0.1"
        echo "export BRENNIX_TEST_PG_PORT=$port"
        echo "export BRENNIX_TEST_PG_USER=$ROLE"
        echo "export BRENNIX_TEST_PG_PASSWORD=$password"
    } >"$dir/env"
    cat "$dir/env"
}

stop() {
    local dir=$1
    [ -d "$dir" ] || return 0
    if [ -f "$dir/data/postmaster.pid" ]; then
        # The data is thrown away: no checkpoint is needed.
        as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -m immediate -w -t 60 stop >/dev/null 2>&1 || true
    fi
    # Only what start made: a wrong folder given here loses nothing else.
    rm -rf -- "$dir/data" "$dir/env" "$dir/initdb.log" "$dir/server.log"
    rmdir -- "$dir" 2>/dev/null || echo "pg-cluster: $dir not empty, left in place" >&2
}

[ $# -eq 2 ] || usage
case "$1" in
    start) start "$2" ;;
    stop) stop "$2" ;;
    *) usage ;;
esac
