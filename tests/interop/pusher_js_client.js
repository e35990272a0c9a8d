'use strict';
// Drives the official pusher-js client against the stand-in service:
// sign in, connect, authorise the private channel through /broadcasting/auth, receive a library
// event caused through the admin endpoint, be refused another operator's channel, and stay
// connected through the keep-alive pings for a while.
// Settings come from the environment; the outcome is one JSON line on standard output.

const Pusher = require('pusher-js');

const env = (name, fallback) => process.env[name] ?? fallback;
const api = env('TALVORA_API');
const wsPort = Number(env('TALVORA_WS_PORT'));
const appKey = env('TALVORA_APP_KEY');
const email = env('TALVORA_EMAIL');
const password = env('TALVORA_PASSWORD');
const holdMs = Number(env('TALVORA_HOLD_MS', '0'));
const authMode = env('TALVORA_AUTH_MODE', 'endpoint');

function fail(reason) {
  console.log(JSON.stringify({ ok: false, reason }));
  process.exit(1);
}

async function call(method, path, token, body) {
  const headers = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = token;
  const response = await fetch(api + path, { method, headers, body: body ? JSON.stringify(body) : undefined });
  return { status: response.status, body: await response.json() };
}

function once(emitter, event) {
  return new Promise((resolve) => emitter.bind(event, resolve));
}

function within(ms, promise, what) {
  return Promise.race([promise, new Promise((_, reject) => setTimeout(() => reject(new Error('timed out: ' + what)), ms))]);
}

async function main() {
  const signIn = await call('POST', 'v1/tokens', null, { email, password, appId: 'webchat' });
  if (signIn.status !== 200 || !signIn.body.success) fail('sign-in failed: ' + JSON.stringify(signIn.body));
  const { accessToken: token, cabinetUserId: userId } = signIn.body.data;

  // Statuses the custom handler saw, by channel: pusher-js reports them only for its own endpoint.
  const authStatuses = {};
  const channelAuthorization =
    authMode === 'custom'
      ? {
          customHandler: ({ socketId, channelName }, callback) => {
            fetch(api + 'broadcasting/auth', {
              method: 'POST',
              headers: { 'Content-Type': 'application/x-www-form-urlencoded', Authorization: token },
              body: new URLSearchParams({ socket_id: socketId, channel_name: channelName }).toString(),
            })
              .then(async (r) => {
                authStatuses[channelName] = r.status;
                if (r.ok) callback(null, await r.json());
                else callback(new Error('status ' + r.status), null);
              })
              .catch((e) => callback(e, null));
          },
        }
      : { endpoint: api + 'broadcasting/auth', transport: 'ajax', headers: { Authorization: token } };

  const client = new Pusher(appKey, {
    cluster: 'local',
    wsHost: '127.0.0.1',
    wsPort,
    forceTLS: false,
    enabledTransports: ['ws'],
    disableStats: true,
    pongTimeout: 2000,
    channelAuthorization,
  });
  const states = [];
  client.connection.bind('state_change', ({ current }) => states.push(current));
  await within(5000, once(client.connection, 'connected'), 'connection');
  const socketId = client.connection.socket_id;

  const channelName = 'private-v1.users.' + userId;
  const channel = client.subscribe(channelName);
  await within(5000, once(channel, 'pusher:subscription_succeeded'), 'subscription');

  const received = within(5000, once(channel, 'quickResponse'), 'event');
  const edit = await call('PATCH', `admin/users/${userId}/quickResponseLists/101/quickResponses/5003`, token, {
    name: 'Price list (interop)',
  });
  if (edit.status !== 200) fail('admin edit failed: ' + JSON.stringify(edit.body));
  const event = await received;

  const foreign = client.subscribe('private-v1.users.2087');
  const refusal = await within(5000, once(foreign, 'pusher:subscription_error'), 'refusal');

  await new Promise((resolve) => setTimeout(resolve, holdMs));
  const socketIdAfterHold = client.connection.socket_id;
  const stateAfterHold = client.connection.state;
  client.disconnect();

  console.log(
    JSON.stringify({
      ok: true,
      socketId,
      socketIdAfterHold,
      stateAfterHold,
      states,
      edited: edit.body.data,
      event,
      refusalStatus: refusal.status ?? authStatuses['private-v1.users.2087'] ?? null,
    }),
  );
  process.exit(0);
}

main().catch((error) => fail(String(error && error.stack ? error.stack : error)));
