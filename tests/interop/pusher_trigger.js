'use strict';
// Triggers an event through the HTTP API with the official `pusher` server SDK and receives it
// with pusher-js on a public channel; a client with a wrong secret must be refused.

const PusherClient = require('pusher-js');
const PusherServer = require('pusher');

const env = (name) => process.env[name];
const apiPort = Number(new URL(env('TALVORA_API')).port);
const wsPort = Number(env('TALVORA_WS_PORT'));
const appKey = env('TALVORA_APP_KEY');
const appId = env('TALVORA_APP_ID');
const secret = env('TALVORA_APP_SECRET');

function fail(reason) {
  console.log(JSON.stringify({ ok: false, reason }));
  process.exit(1);
}

function within(ms, promise, what) {
  return Promise.race([promise, new Promise((_, reject) => setTimeout(() => reject(new Error('timed out: ' + what)), ms))]);
}

async function main() {
  const client = new PusherClient(appKey, {
    cluster: 'local',
    wsHost: '127.0.0.1',
    wsPort,
    forceTLS: false,
    enabledTransports: ['ws'],
    disableStats: true,
  });
  const channel = client.subscribe('interop-public');
  await within(5000, new Promise((resolve) => channel.bind('pusher:subscription_succeeded', resolve)), 'subscription');

  const received = within(5000, new Promise((resolve) => channel.bind('greeting', resolve)), 'event');
  const server = new PusherServer({ appId, key: appKey, secret, host: '127.0.0.1', port: apiPort, useTLS: false });
  const answer = await server.trigger('interop-public', 'greeting', { text: 'Olá, мир' });
  const event = await received;

  let wrongSecretStatus = 0;
  const impostor = new PusherServer({ appId, key: appKey, secret: 'wrong', host: '127.0.0.1', port: apiPort, useTLS: false });
  try {
    await impostor.trigger('interop-public', 'greeting', { text: 'forged' });
  } catch (error) {
    wrongSecretStatus = error.status ?? -1;
  }
  client.disconnect();
  console.log(JSON.stringify({ ok: true, triggerStatus: answer.status, event, wrongSecretStatus }));
  process.exit(0);
}

main().catch((error) => fail(String(error && error.stack ? error.stack : error)));
