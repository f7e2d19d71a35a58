// The model of what a whole instance holds beyond its databases, logins, Agent and backup
// devices: user-defined messages, the configuration options, credentials, endpoints,
// linked servers, server triggers, Resource Governor, audits and Extended Events sessions,
// in `Instance` (a member of `Server`). Part of the catalog model (catalog_model.h holds its conventions).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serveradmin/model/model_basics.h"

namespace vantorel::catalog {

// sys.messages (message_id of 50000 and more: the user-defined ones), one row per language,
// with the language's name from sys.syslanguages.
struct UserMessage {
  int32_t message_id = 0;
  int32_t language_id = 0;
  std::optional<std::string> language_name;  // sys.syslanguages.name of msglangid = language_id
  int32_t severity = 0;
  bool is_event_logged = false;
  std::string text;
};

// sys.configurations: one server-wide option, its values as int.
struct ConfigurationOption {
  int32_t configuration_id = 0;
  std::string name;
  std::optional<int32_t> value;  // the configured value
  std::optional<int32_t> minimum;
  std::optional<int32_t> maximum;
  std::optional<int32_t> value_in_use;
  bool is_dynamic = true;  // takes effect at RECONFIGURE; otherwise at the next start
  bool is_advanced = false;
};

// sys.credentials (+ the cryptographic provider's name for an EKM credential).
struct Credential {
  int32_t credential_id = 0;
  std::string name;
  std::optional<std::string> credential_identity;
  std::optional<std::string> target_type;  // NULL, or "CRYPTOGRAPHIC PROVIDER"
  std::optional<std::string> provider_name;
};

// sys.endpoints with the columns of its protocol (sys.tcp_endpoints) and its payload
// (sys.database_mirroring_endpoints, sys.service_broker_endpoints); every endpoint, the
// built-in ones (ids below 65536) too, whose names the permissions of class 105 need.
struct Endpoint {
  int32_t endpoint_id = 0;
  std::string name;
  std::optional<int32_t> principal_id;  // the owner
  std::string protocol_desc;            // TCP, HTTP, NAMED_PIPES, SHARED_MEMORY, VIA
  std::string type_desc;                // TSQL, DATABASE_MIRRORING, SERVICE_BROKER, SOAP
  std::string state_desc;               // STARTED, STOPPED, DISABLED
  bool is_admin_endpoint = false;
  std::optional<int32_t> port;  // TCP
  std::optional<bool> is_dynamic_port;
  std::optional<std::string> ip_address;  // NULL: every address
  std::optional<std::string> role_desc;   // mirroring: NONE, PARTNER, WITNESS, ALL
  std::optional<bool> is_encryption_enabled;
  std::optional<std::string> connection_auth_desc;       // "NEGOTIATE", "CERTIFICATE, NTLM", ...
  std::optional<std::string> certificate_name;           // master.sys.certificates of certificate_id
  std::optional<std::string> encryption_algorithm_desc;  // "NONE", "AES", "NONE, AES", ...
  std::optional<bool> is_message_forwarding_enabled;     // service broker
  std::optional<int32_t> message_forwarding_size;
};

// sys.servers where is_linked = 1 (not the local server), with its login mappings.
struct LinkedServer {
  int32_t server_id = 0;
  std::string name;
  std::optional<std::string> product;
  std::optional<std::string> provider;
  std::optional<std::string> data_source;
  std::optional<std::string> location;
  std::optional<std::string> provider_string;  // NULL without ALTER ANY LINKED SERVER
  std::optional<std::string> catalog;
  std::optional<int32_t> connect_timeout;
  std::optional<int32_t> query_timeout;
  bool is_remote_login_enabled = false;  // the "rpc" option
  bool is_rpc_out_enabled = false;
  bool is_data_access_enabled = false;
  bool is_collation_compatible = false;
  bool uses_remote_collation = true;
  std::optional<std::string> collation_name;
  bool lazy_schema_validation = false;
  std::optional<bool> is_remote_proc_transaction_promotion_enabled;
  // sys.linked_logins: local_principal_id 0 stands for every login without its own.
  struct Login {
    int32_t local_principal_id = 0;
    std::optional<std::string> local_name;  // derived: the login of that id
    bool uses_self_credential = false;
    std::optional<std::string> remote_name;
  };
  std::vector<Login> logins;  // derived
};

// sys.server_triggers a user made, with their module (sys.server_sql_modules) and the
// events whose order they have (sys.server_trigger_events: is_first / is_last).
struct ServerTrigger {
  int32_t object_id = 0;
  std::string name;
  std::string type;  // TR (T-SQL) or TA (CLR)
  bool is_disabled = false;
  std::optional<bool> uses_ansi_nulls;
  std::optional<bool> uses_quoted_identifier;
  std::optional<int32_t> execute_as_principal_id;
  std::optional<std::string> definition;  // NULL: encrypted, or not readable by the login
  struct Event {
    std::string type_desc;  // LOGON, CREATE_DATABASE, DDL_SERVER_LEVEL_EVENTS, ...
    bool is_first = false;
    bool is_last = false;
  };
  std::vector<Event> events;  // derived
};

// A row of sys.server_trigger_events with its trigger.
struct ServerTriggerEventRow {
  int32_t object_id = 0;
  std::string type_desc;
  bool is_first = false;
  bool is_last = false;
};

// Database Mail (msdb, through sysmail_help_account_sp, sysmail_help_profile_sp,
// sysmail_help_profileaccount_sp, sysmail_help_principalprofile_sp and
// sysmail_help_configure_sp; never a password).
struct MailAccount {
  int32_t account_id = 0;
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> email_address;
  std::optional<std::string> display_name;
  std::optional<std::string> replyto_address;
  std::optional<std::string> servertype;
  std::optional<std::string> servername;
  std::optional<int32_t> port;
  std::optional<std::string> username;  // NULL: no authentication
  std::optional<bool> use_default_credentials;
  std::optional<bool> enable_ssl;
};

struct MailProfile {
  int32_t profile_id = 0;
  std::string name;
  std::optional<std::string> description;
  struct Account {
    int32_t account_id = 0;
    std::optional<std::string> account_name;
    int32_t sequence_number = 0;
  };
  std::vector<Account> accounts;  // derived
  struct Principal {
    std::optional<std::string> principal_name;  // "public", or a user or role of msdb
    bool is_default = false;
  };
  std::vector<Principal> principals;  // derived
};

struct MailParameter {
  std::string paramname;
  std::optional<std::string> paramvalue;
};

// Rows of the help procedures that fill MailProfile's lists (internal to the builder).
struct MailProfileAccountRow {
  int32_t profile_id = 0;
  int32_t account_id = 0;
  std::optional<std::string> account_name;
  int32_t sequence_number = 0;
};
struct MailPrincipalProfileRow {
  int32_t profile_id = 0;
  std::optional<std::string> principal_name;
  bool is_default = false;
};

// A row of sys.linked_logins with its server (read into LinkedServer::logins).
struct LinkedLoginRow {
  int32_t server_id = 0;
  int32_t local_principal_id = 0;
  bool uses_self_credential = false;
  std::optional<std::string> remote_name;
};

// The first endpoint id of an endpoint a user made; below it the server's own.
inline constexpr int32_t kFirstUserEndpointId = 65536;

// sys.resource_governor_resource_pools: one pool (internal is 1, default 2).
struct ResourcePool {
  int32_t pool_id = 0;
  std::string name;
  int32_t min_cpu_percent = 0;
  int32_t max_cpu_percent = 100;
  std::optional<int32_t> cap_cpu_percent;  // from 2012
  int32_t min_memory_percent = 0;
  int32_t max_memory_percent = 100;
  std::optional<int32_t> min_iops_per_volume;  // from 2014
  std::optional<int32_t> max_iops_per_volume;  // from 2014
};

// sys.resource_governor_workload_groups: one workload group (internal is 1, default 2).
struct WorkloadGroup {
  int32_t group_id = 0;
  std::string name;
  std::string importance;  // LOW, MEDIUM, HIGH
  int32_t request_max_memory_grant_percent = 25;
  int32_t request_max_cpu_time_sec = 0;
  int32_t request_memory_grant_timeout_sec = 0;
  int32_t max_dop = 0;
  int32_t group_max_requests = 0;
  int32_t pool_id = 2;
};

// sys.resource_governor_configuration (one row) with the classifier function, which lives
// in master: its schema, name and full text from master's catalog.
struct ResourceGovernorSettings {
  int32_t classifier_function_id = 0;  // 0: none
  bool is_enabled = false;
  std::optional<int32_t> max_outstanding_io_per_volume;  // from 2014
  std::optional<std::string> classifier_schema;
  std::optional<std::string> classifier_name;
  std::optional<std::string> classifier_definition;  // NULL when encrypted or unreadable
};

// The id of the default pool and of the default workload group: internal is 1, those a
// user made come after.
inline constexpr int32_t kDefaultResourceGovernorId = 2;

// sys.server_audits with its file target (sys.server_file_audits) where it writes to files.
struct ServerAudit {
  int32_t audit_id = 0;
  std::string name;
  std::optional<std::string> audit_guid;  // as text
  std::string type;                       // FL file, SL security log, AL application log, ...
  int32_t on_failure = 0;                 // 0 continue, 1 shut down, 2 fail the operation
  bool is_state_enabled = false;
  int32_t queue_delay = 1000;
  std::optional<std::string> predicate;  // the WHERE filter, from 2012
  std::optional<int32_t> max_file_size;  // MB, 0 unlimited; NULL where it does not fit an int
  std::optional<int32_t> max_rollover_files;
  std::optional<int32_t> max_files;            // from 2012; 0 where the rollover count is used
  std::optional<int32_t> reserved_disk_space;  // 0: none; otherwise MAXSIZE is reserved
  std::optional<std::string> log_file_path;
};

// sys.server_audit_specifications: a specification and the audit it feeds (by GUID).
struct ServerAuditSpecification {
  int32_t server_specification_id = 0;
  std::string name;
  std::optional<std::string> audit_guid;
  bool is_state_enabled = false;
};

// sys.server_audit_specification_details: one audited action group of a specification.
struct ServerAuditSpecificationDetail {
  int32_t server_specification_id = 0;
  std::string audit_action_name;
  bool is_group = true;
};

// sys.server_event_sessions: an Extended Events session and its options.
struct EventSession {
  int32_t event_session_id = 0;
  std::string name;
  std::optional<std::string> event_retention_mode_desc;   // ALLOW_SINGLE_EVENT_LOSS, ...
  std::optional<int32_t> max_dispatch_latency;            // ms (written in seconds); -1 or 0 infinite
  std::optional<int32_t> max_memory;                      // KB
  std::optional<int32_t> max_event_size;                  // KB
  std::optional<std::string> memory_partition_mode_desc;  // NONE, PER_NODE, PER_CPU
  bool track_causality = false;
  bool startup_state = false;
};

// sys.server_event_session_events: one event of a session with its filter.
struct EventSessionEvent {
  int32_t event_session_id = 0;
  int32_t event_id = 0;
  std::string name;
  std::string package;
  std::optional<std::string> predicate;
};

// sys.server_event_session_actions: an action collected with an event.
struct EventSessionAction {
  int32_t event_session_id = 0;
  int32_t event_id = 0;
  std::string name;
  std::string package;
};

// sys.server_event_session_targets: one target of a session.
struct EventSessionTarget {
  int32_t event_session_id = 0;
  int32_t target_id = 0;
  std::string name;
  std::string package;
};

// sys.server_event_session_fields: a field set on an event or a target (object_id is the
// event's or the target's id), its sql_variant value as text with its base type.
struct EventSessionField {
  int32_t event_session_id = 0;
  int32_t object_id = 0;
  std::string name;
  std::optional<std::string> value;
  std::optional<std::string> base_type;  // SQL_VARIANT_PROPERTY(value, 'BaseType')
};

struct Instance {
  std::vector<UserMessage> messages;               // by message_id, then language_id
  std::vector<ConfigurationOption> configuration;  // by name
  std::vector<Credential> credentials;             // by name
  std::vector<Endpoint> endpoints;                 // by endpoint_id
  std::vector<LinkedServer> linked_servers;        // by server_id
  std::vector<ServerTrigger> server_triggers;      // by object_id
  std::vector<MailAccount> mail_accounts;          // by account_id
  std::vector<MailProfile> mail_profiles;          // by profile_id
  std::vector<MailParameter> mail_configuration;   // by name
  // What of Database Mail could not be read, one sentence each (a help procedure failed).
  std::vector<std::string> mail_unread;
  std::vector<ResourcePool> resource_pools;                                 // by pool_id
  std::vector<WorkloadGroup> workload_groups;                               // by group_id
  std::vector<ResourceGovernorSettings> resource_governor;                  // its one row (none on an older snapshot)
  std::vector<ServerAudit> audits;                                          // by audit_id
  std::vector<ServerAuditSpecification> audit_specifications;               // by server_specification_id
  std::vector<ServerAuditSpecificationDetail> audit_specification_details;  // by specification, action
  std::vector<EventSession> event_sessions;                                 // by event_session_id
  std::vector<EventSessionEvent> event_session_events;                      // by session, event_id
  std::vector<EventSessionAction> event_session_actions;                    // by session, event_id, package, name
  std::vector<EventSessionTarget> event_session_targets;                    // by session, target_id
  std::vector<EventSessionField> event_session_fields;                      // by session, object_id, name
};

}  // namespace vantorel::catalog
