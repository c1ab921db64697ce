#include "server/storage/schema_migrations.h"

namespace server {

QList<Database::Migration> schemaMigrations()
{
    return {
        // 1: app configuration and security event reports.
        {
            QStringLiteral("CREATE TABLE app_config ("
                           " key TEXT PRIMARY KEY,"
                           " value TEXT NOT NULL)"),
            QStringLiteral("INSERT INTO app_config (key, value) VALUES"
                           " ('minVersion', '1.0.0'), ('latestVersion', '1.1.15')"),
            QStringLiteral("CREATE TABLE security_events ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " phone TEXT,"
                           " type TEXT NOT NULL,"
                           " device_id TEXT,"
                           " platform TEXT,"
                           " received_at_ms INTEGER NOT NULL)"),
        },
        // 2: accounts and their devices and sessions, the catalogue (courses, chapters,
        // lessons, materials, service groups, live sessions), entitlements, lesson progress
        // and the watermark policy.
        {
            QStringLiteral("CREATE TABLE courses ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " course_id TEXT NOT NULL UNIQUE,"
                           " product_id TEXT NOT NULL DEFAULT '',"
                           " title TEXT NOT NULL,"
                           " subject TEXT NOT NULL DEFAULT '',"
                           " teacher TEXT NOT NULL DEFAULT '',"
                           " school_id TEXT NOT NULL DEFAULT '',"
                           " school_name TEXT NOT NULL DEFAULT '',"
                           " target_school_id TEXT NOT NULL DEFAULT '',"
                           " target_school_name TEXT NOT NULL DEFAULT '',"
                           " major_id TEXT NOT NULL DEFAULT '',"
                           " major_name TEXT NOT NULL DEFAULT '',"
                           " direction_id TEXT NOT NULL DEFAULT '',"
                           " direction_name TEXT NOT NULL DEFAULT '',"
                           " cohort TEXT NOT NULL DEFAULT '',"
                           " service_items TEXT NOT NULL DEFAULT '',"
                           " sort_order INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE TABLE classes ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " class_id TEXT NOT NULL UNIQUE,"
                           " name TEXT NOT NULL,"
                           " course_ref INTEGER NOT NULL REFERENCES courses(id))"),
            QStringLiteral("CREATE TABLE accounts ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " phone TEXT NOT NULL UNIQUE,"
                           " name TEXT NOT NULL DEFAULT '',"
                           " real_name TEXT NOT NULL DEFAULT '',"
                           " display_name TEXT NOT NULL DEFAULT '',"
                           " role TEXT NOT NULL DEFAULT 'student',"
                           " disabled INTEGER NOT NULL DEFAULT 0,"
                           " password_hash BLOB NOT NULL,"
                           " password_salt BLOB NOT NULL,"
                           " password_iterations INTEGER NOT NULL,"
                           " primary_direction TEXT NOT NULL DEFAULT 'undecided',"
                           " direction_name TEXT NOT NULL DEFAULT '',"
                           " focus_directions TEXT NOT NULL DEFAULT '',"
                           " direction_selected_at_ms INTEGER NOT NULL DEFAULT 0,"
                           " class_ref INTEGER REFERENCES classes(id),"
                           " class_learning_pending INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE TABLE account_devices ("
                           " account_ref INTEGER PRIMARY KEY REFERENCES accounts(id),"
                           " device_id TEXT NOT NULL,"
                           " device_name TEXT NOT NULL DEFAULT '',"
                           " platform TEXT NOT NULL DEFAULT '',"
                           " bound_at_ms INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE sessions ("
                           " token_hash TEXT PRIMARY KEY,"
                           " account_ref INTEGER NOT NULL REFERENCES accounts(id),"
                           " device_id TEXT NOT NULL,"
                           " created_at_ms INTEGER NOT NULL,"
                           " expires_at_ms INTEGER NOT NULL,"
                           " revoked_at_ms INTEGER)"),
            QStringLiteral("CREATE TABLE chapters ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " chapter_id TEXT NOT NULL UNIQUE,"
                           " course_ref INTEGER NOT NULL REFERENCES courses(id),"
                           " title TEXT NOT NULL,"
                           " sort_order INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE TABLE lessons ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " lesson_id TEXT NOT NULL UNIQUE,"
                           " chapter_ref INTEGER NOT NULL REFERENCES chapters(id),"
                           " title TEXT NOT NULL,"
                           " duration_ms INTEGER NOT NULL,"
                           " published INTEGER NOT NULL DEFAULT 1,"
                           " sort_order INTEGER NOT NULL DEFAULT 0,"
                           " file_id TEXT NOT NULL DEFAULT '',"
                           " cover_url TEXT NOT NULL DEFAULT '',"
                           " subtitle_url TEXT NOT NULL DEFAULT '')"),
            QStringLiteral("CREATE TABLE entitlements ("
                           " account_ref INTEGER NOT NULL REFERENCES accounts(id),"
                           " course_ref INTEGER NOT NULL REFERENCES courses(id),"
                           " student_course_name TEXT NOT NULL DEFAULT '',"
                           " valid_from_ms INTEGER NOT NULL DEFAULT 0,"
                           " valid_until_ms INTEGER NOT NULL DEFAULT 0," // 0: no end
                           " PRIMARY KEY (account_ref, course_ref))"),
            QStringLiteral("CREATE TABLE lesson_progress ("
                           " account_ref INTEGER NOT NULL REFERENCES accounts(id),"
                           " lesson_ref INTEGER NOT NULL REFERENCES lessons(id),"
                           " position_ms INTEGER NOT NULL DEFAULT 0,"
                           " duration_ms INTEGER NOT NULL DEFAULT 0,"
                           " watched_ms INTEGER NOT NULL DEFAULT 0,"
                           " completed INTEGER NOT NULL DEFAULT 0,"
                           " updated_at_ms INTEGER NOT NULL,"
                           " PRIMARY KEY (account_ref, lesson_ref))"),
            QStringLiteral("CREATE TABLE materials ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " material_id TEXT NOT NULL UNIQUE,"
                           " course_ref INTEGER NOT NULL REFERENCES courses(id),"
                           " lesson_ref INTEGER REFERENCES lessons(id),"
                           " title TEXT NOT NULL,"
                           " kind TEXT NOT NULL DEFAULT 'file',"
                           " file_url TEXT NOT NULL DEFAULT '',"
                           " sort_order INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE TABLE service_groups ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " group_id TEXT NOT NULL UNIQUE,"
                           " course_ref INTEGER NOT NULL REFERENCES courses(id),"
                           " school_name TEXT NOT NULL DEFAULT '',"
                           " major_name TEXT NOT NULL DEFAULT '',"
                           " direction_name TEXT NOT NULL DEFAULT '',"
                           " owner_name TEXT NOT NULL DEFAULT '',"
                           " qq_group TEXT NOT NULL DEFAULT '')"),
            QStringLiteral("CREATE TABLE live_sessions ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " live_id TEXT NOT NULL UNIQUE,"
                           " course_ref INTEGER NOT NULL REFERENCES courses(id),"
                           " class_ref INTEGER REFERENCES classes(id),"
                           " title TEXT NOT NULL,"
                           " subtitle TEXT NOT NULL DEFAULT '',"
                           " teacher TEXT NOT NULL DEFAULT '',"
                           " starts_at_ms INTEGER NOT NULL,"
                           " status TEXT NOT NULL DEFAULT 'planning',"
                           " online INTEGER NOT NULL DEFAULT 0,"
                           " reserved INTEGER NOT NULL DEFAULT 0,"
                           " handout_count INTEGER NOT NULL DEFAULT 0,"
                           " stream_name TEXT NOT NULL DEFAULT '',"
                           " record_enabled INTEGER NOT NULL DEFAULT 1)"),
            // One row: the policy every player draws.
            QStringLiteral("CREATE TABLE watermark_policy ("
                           " id INTEGER PRIMARY KEY CHECK (id = 1),"
                           " policy_id TEXT NOT NULL,"
                           " enabled INTEGER NOT NULL,"
                           " show_badge INTEGER NOT NULL,"
                           " show_phone INTEGER NOT NULL,"
                           " show_device INTEGER NOT NULL,"
                           " show_time INTEGER NOT NULL,"
                           " opacity REAL NOT NULL,"
                           " color TEXT NOT NULL,"
                           " density TEXT NOT NULL)"),
            QStringLiteral("INSERT INTO watermark_policy VALUES"
                           " (1, 'WM-CLOUD-01', 1, 1, 1, 1, 1, 0.12, '#6F6F6F', 'light')"),
        },
        // 3: how each lesson plays (MP4 with an HLS backup, HLS only, encrypted only, or
        // nothing published yet; a client version it needs; its subtitle file) and every
        // play that authPlayback authorised.
        {
            QStringLiteral("ALTER TABLE lessons ADD COLUMN playback_mode TEXT NOT NULL"
                           " DEFAULT 'mp4_hls' CHECK (playback_mode IN"
                           " ('mp4_hls', 'hls', 'drm', 'none'))"),
            QStringLiteral("ALTER TABLE lessons ADD COLUMN min_app_version TEXT NOT NULL"
                           " DEFAULT ''"),
            QStringLiteral("ALTER TABLE lessons ADD COLUMN subtitle_file TEXT NOT NULL DEFAULT ''"),
            QStringLiteral("CREATE TABLE play_sessions ("
                           " play_session_id TEXT PRIMARY KEY,"
                           " account_ref INTEGER NOT NULL REFERENCES accounts(id),"
                           " lesson_ref INTEGER NOT NULL REFERENCES lessons(id),"
                           " issued_at_ms INTEGER NOT NULL)"),
        },
        // 4: every progress report recordPlaybackProgressV2 counted, by the client's event
        // id per account, with the answer it got, so that a report sent again is answered
        // the same and never counted twice.
        {
            QStringLiteral("CREATE TABLE progress_events ("
                           " account_ref INTEGER NOT NULL REFERENCES accounts(id),"
                           " event_id TEXT NOT NULL,"
                           " lesson_ref INTEGER NOT NULL REFERENCES lessons(id),"
                           " answer TEXT NOT NULL,"
                           " received_at_ms INTEGER NOT NULL,"
                           " PRIMARY KEY (account_ref, event_id))"),
        },
        // 5: the media folder a live session streams from (empty: no stream configured),
        // and when an account was deleted by its owner (its row stays, stripped of
        // everything personal, for the entitlement history that refers to it).
        {
            QStringLiteral("ALTER TABLE live_sessions ADD COLUMN media_folder TEXT NOT NULL"
                           " DEFAULT ''"),
            QStringLiteral("ALTER TABLE accounts ADD COLUMN deleted_at_ms INTEGER"),
        },
        // 6: whether a security report came with a live session (verified) or only with the
        // phone the client claimed, and the watched time counted per play so that a play
        // cannot be credited with more than it could have lasted. Earlier reports cannot
        // be told apart and stay unverified.
        {
            QStringLiteral("ALTER TABLE security_events ADD COLUMN verified INTEGER NOT NULL"
                           " DEFAULT 0"),
            QStringLiteral("ALTER TABLE play_sessions ADD COLUMN watched_ms INTEGER NOT NULL"
                           " DEFAULT 0"),
        },
        // 7: what students leave on a lesson: danmaku (held ones wait for moderation),
        // discussions and questions with teacher replies and likes, notes and time-point
        // bookmarks pinned to a position, and one rating per account and lesson. Public ids
        // are random texts, so that they tell nothing about how many rows exist.
        {
            QStringLiteral("CREATE TABLE lesson_danmaku ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " danmaku_id TEXT NOT NULL UNIQUE,"
                           " account_ref INTEGER NOT NULL REFERENCES accounts(id),"
                           " lesson_ref INTEGER NOT NULL REFERENCES lessons(id),"
                           " position_ms INTEGER NOT NULL,"
                           " content TEXT NOT NULL,"
                           " mode TEXT NOT NULL,"
                           " status TEXT NOT NULL CHECK (status IN ('approved', 'pending')),"
                           " created_at_ms INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX lesson_danmaku_by_lesson"
                           " ON lesson_danmaku (lesson_ref, status, created_at_ms)"),
            QStringLiteral("CREATE TABLE lesson_discussions ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " discussion_id TEXT NOT NULL UNIQUE,"
                           " account_ref INTEGER NOT NULL REFERENCES accounts(id),"
                           " lesson_ref INTEGER NOT NULL REFERENCES lessons(id),"
                           " type TEXT NOT NULL CHECK (type IN ('question', 'comment')),"
                           " content TEXT NOT NULL,"
                           " likes INTEGER NOT NULL DEFAULT 0,"
                           " teacher_reply TEXT NOT NULL DEFAULT '',"
                           " created_at_ms INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX lesson_discussions_by_lesson"
                           " ON lesson_discussions (lesson_ref, created_at_ms)"),
            QStringLiteral("CREATE TABLE lesson_notes ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " note_id TEXT NOT NULL UNIQUE,"
                           " account_ref INTEGER NOT NULL REFERENCES accounts(id),"
                           " lesson_ref INTEGER NOT NULL REFERENCES lessons(id),"
                           " position_ms INTEGER NOT NULL,"
                           " content TEXT NOT NULL,"
                           " created_at_ms INTEGER NOT NULL,"
                           " updated_at_ms INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX lesson_notes_by_account"
                           " ON lesson_notes (account_ref, lesson_ref)"),
            QStringLiteral("CREATE TABLE lesson_snapshots ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " snapshot_id TEXT NOT NULL UNIQUE,"
                           " account_ref INTEGER NOT NULL REFERENCES accounts(id),"
                           " lesson_ref INTEGER NOT NULL REFERENCES lessons(id),"
                           " position_ms INTEGER NOT NULL,"
                           " duration_ms INTEGER NOT NULL DEFAULT 0,"
                           " title TEXT NOT NULL,"
                           " note TEXT NOT NULL DEFAULT '',"
                           " created_at_ms INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX lesson_snapshots_by_account"
                           " ON lesson_snapshots (account_ref, lesson_ref)"),
            QStringLiteral("CREATE TABLE lesson_ratings ("
                           " account_ref INTEGER NOT NULL REFERENCES accounts(id),"
                           " lesson_ref INTEGER NOT NULL REFERENCES lessons(id),"
                           " score INTEGER NOT NULL CHECK (score BETWEEN 1 AND 5),"
                           " rated_at_ms INTEGER NOT NULL,"
                           " PRIMARY KEY (account_ref, lesson_ref))"),
        },
        // 8: pictures of lessons paid from an allowance: how each lesson allows them (made
        // on the student's machine, rendered here, or not at all) and how many per account,
        // and every capture charged, by the client's request id per account, with the
        // answer it got, so that a request sent again is answered the same and charged
        // once. A unit counts as used while its capture is charged; a failed render gives
        // it back. Rendered pictures are kept as PNG until the student deletes them; the
        // row stays, so that the request id is never charged again.
        {
            QStringLiteral("ALTER TABLE lessons ADD COLUMN capture_mode TEXT NOT NULL"
                           " DEFAULT 'local' CHECK (capture_mode IN ('local', 'cloud', 'disabled'))"),
            QStringLiteral("ALTER TABLE lessons ADD COLUMN capture_limit INTEGER NOT NULL"
                           " DEFAULT 5 CHECK (capture_limit >= 0)"),
            QStringLiteral("CREATE TABLE captures ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " account_ref INTEGER NOT NULL REFERENCES accounts(id),"
                           " request_id TEXT NOT NULL,"
                           " lesson_ref INTEGER NOT NULL REFERENCES lessons(id),"
                           " kind TEXT NOT NULL CHECK (kind IN ('local', 'cloud')),"
                           " position_ms INTEGER NOT NULL,"
                           " charged INTEGER NOT NULL CHECK (charged IN (0, 1)),"
                           " answer TEXT NOT NULL,"
                           " job_id TEXT UNIQUE,"
                           " state TEXT NOT NULL"
                           "   CHECK (state IN ('authorized', 'pending', 'done', 'failed')),"
                           " watermark TEXT,"
                           " image BLOB,"
                           " created_at_ms INTEGER NOT NULL,"
                           " finished_at_ms INTEGER,"
                           " deleted_at_ms INTEGER,"
                           " UNIQUE (account_ref, request_id))"),
            QStringLiteral("CREATE INDEX captures_by_lesson ON captures (account_ref, lesson_ref)"),
        },
        // 9: discussions and questions wait for moderation as danmaku do (a held one is
        // listed to its author alone); every write a student makes, by account and kind, so
        // that its rate is limited alike however many server processes share the database;
        // and how many danmaku and discussions an account keeps on a lesson, counted by
        // index.
        {
            QStringLiteral("ALTER TABLE lesson_discussions ADD COLUMN status TEXT NOT NULL"
                           " DEFAULT 'approved' CHECK (status IN ('approved', 'pending'))"),
            QStringLiteral("CREATE TABLE account_writes ("
                           " account_ref INTEGER NOT NULL REFERENCES accounts(id),"
                           " action TEXT NOT NULL,"
                           " at_ms INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX account_writes_by_account"
                           " ON account_writes (account_ref, action, at_ms)"),
            QStringLiteral("CREATE INDEX lesson_danmaku_by_account"
                           " ON lesson_danmaku (account_ref, lesson_ref)"),
            QStringLiteral("CREATE INDEX lesson_discussions_by_account"
                           " ON lesson_discussions (account_ref, lesson_ref)"),
        },
        // 10: password checks that have not succeeded, for a day, by the phone tried (a
        // digest of it) and the address asking, so that the back-off of a phone and the
        // budgets of an address and of the server hold alike however many server processes
        // share the database.
        {
            QStringLiteral("CREATE TABLE password_attempts ("
                           " phone_digest TEXT NOT NULL,"
                           " source TEXT NOT NULL,"
                           " at_ms INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX password_attempts_by_phone"
                           " ON password_attempts (phone_digest, at_ms)"),
            QStringLiteral("CREATE INDEX password_attempts_by_source ON password_attempts (source, at_ms)"),
            QStringLiteral("CREATE INDEX password_attempts_by_time ON password_attempts (at_ms)"),
        },
        // 11: when the renderer took a cloud capture up; from then on its unit is spent,
        // deleted or not.
        {
            QStringLiteral("ALTER TABLE captures ADD COLUMN render_started_at_ms INTEGER"),
        },
        // 12: what several server instances on one database share: a cloud capture job is
        // rendered by the one instance that claimed it, until its lease ends unless renewed
        // (a job whose instance died is taken over then); unverified security reports are
        // counted over the last minutes from the table itself.
        {
            QStringLiteral("ALTER TABLE captures ADD COLUMN claimed_by TEXT"),
            QStringLiteral("ALTER TABLE captures ADD COLUMN lease_until_ms INTEGER"),
            QStringLiteral("CREATE INDEX captures_by_state ON captures (state, kind)"),
            QStringLiteral("CREATE INDEX security_events_unverified"
                           " ON security_events (verified, received_at_ms)"),
        },
    };
}

} // namespace server
